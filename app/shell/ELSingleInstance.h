#pragma once

// Keeps a second copy of the product from running beside the first.
class ISingleInstance
{
public:
    virtual ~ISingleInstance() = default;
};

class ELSingleInstance : public ISingleInstance
{
public:
    ~ELSingleInstance() override = default;
};
