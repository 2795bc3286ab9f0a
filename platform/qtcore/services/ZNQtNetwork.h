#pragma once

// The process's network layer: listening for local connections and telling
// whether the outside network can be reached.

class ZNQtNetwork {
public:
    static ZNQtNetwork *sharedInstance();

    int startListening();
    int stopListening();
    bool isListening() const;

    bool isReachable() const;
    void setReachable(bool reachable);

private:
    ZNQtNetwork() = default;
    bool mListening = false;
    bool mReachable = false;
};
