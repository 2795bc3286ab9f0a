#pragma once

// The base of the module controllers: a QObject that is reference counted
// as well. The module object that makes a controller holds one reference and
// releases it; Qt parents are never used for it, so the count alone decides
// when it goes.

#include "platform/core/CBaseCore.h"

#include <QtCore/QObject>

class TYLModuleCtrlrBase : public QObject, public CBaseCore
{
    Q_OBJECT
public:
    explicit TYLModuleCtrlrBase(QObject *parent = nullptr) : QObject(parent) {}
    ~TYLModuleCtrlrBase() override = default;
};
