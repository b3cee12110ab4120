#pragma once

#include <QAccessibleWidget>

class TESimageFM;

// How screen readers see an image button: a push button with a press action while something
// answers its clicks, otherwise a picture. Its name is its accessible name (its hint, unless
// it was named otherwise).
class ImageButtonAccessible : public QAccessibleWidget {
public:
    explicit ImageButtonAccessible(TESimageFM *button);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    TESimageFM *button() const;
};

// The accessibility factory for image buttons; nothing for other objects.
QAccessibleInterface *CreateImageButtonAccessible(const QString &className, QObject *object);
