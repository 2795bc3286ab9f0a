#pragma once

#include <QtWidgets/QFrame>

class QLabel;
class VemoComboBoxBase;

// A frame holding a leading label and one combo box (VemoComboBoxBase). It
// is not a combo box itself: it passes the usual combo calls and signals
// through, and code that needs the combo takes comboBox() or looks for the
// VemoComboBoxBase child.
class VemoLabeledComboWidget : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int maxVisibleItems READ maxVisibleItems WRITE setMaxVisibleItems)
    Q_PROPERTY(QString labelText READ labelText WRITE setLabelText)
public:
    explicit VemoLabeledComboWidget(QWidget *parent = nullptr);
    explicit VemoLabeledComboWidget(const QString &labelText, QWidget *parent = nullptr);

    QLabel *label() const { return mLabel; }
    VemoComboBoxBase *comboBox() const { return mCombo; }

    // An empty text hides the label.
    void setLabelText(const QString &text);
    QString labelText() const;
    void setLabelObjectName(const QString &name);

    void addItem(const QString &text, const QVariant &data = QVariant());
    void addItems(const QStringList &texts);
    void insertItem(int index, const QString &text, const QVariant &data = QVariant());
    void insertSeparator(int index);
    void removeItem(int index);
    void clear();
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    void setCurrentIndexAndBlockSignals(int index);
    QString currentText() const;
    void setCurrentText(const QString &text);
    QVariant currentData(int role = Qt::UserRole) const;
    QString itemText(int index) const;
    QVariant itemData(int index, int role = Qt::UserRole) const;
    void setItemData(int index, const QVariant &value, int role = Qt::UserRole);
    int findData(const QVariant &data, int role = Qt::UserRole) const;
    int findText(const QString &text) const;
    void setMaxVisibleItems(int count);
    int maxVisibleItems() const;

signals:
    void activated(int index);
    void highlighted(int index);
    void currentIndexChanged(int index);
    void hidingPopup();

private:
    QLabel *mLabel;
    VemoComboBoxBase *mCombo;
};
