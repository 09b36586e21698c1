#pragma once

// One factory per file action: makes the task of each file for the window
// that runs the action.

#include "src/qtgui/actionthreads.h"

class OrvalisAbstractActionQThreadFactory {
public:
    virtual ~OrvalisAbstractActionQThreadFactory() = default;
    virtual OrvalisAbstractActionQThread *create(QObject *receiver) = 0;
};

// The factory of task class T.
template <class T>
class OrvalisActionQThreadFactoryOf : public OrvalisAbstractActionQThreadFactory {
public:
    OrvalisAbstractActionQThread *create(QObject *receiver) override { return new T(receiver); }
};

class OrvalisSignatureThreadFactory : public OrvalisActionQThreadFactoryOf<ActionThreadSignature> {};
class OrvalisAddSignatureThreadFactory : public OrvalisActionQThreadFactoryOf<ActionThreadAddSignature> {};
class OrvalisTimestampThreadFactory : public OrvalisActionQThreadFactoryOf<ActionThreadTimestamp> {};
class OrvalisVerifyThreadFactory : public OrvalisActionQThreadFactoryOf<ActionThreadVerify> {};
class OrvalisContrSignatureThreadFactory : public OrvalisActionQThreadFactoryOf<ActionThreadContrSignature> {};
class OrvalisConvertToLongThreadFactory : public OrvalisActionQThreadFactoryOf<ActionThreadConvertToLong> {};
class ActionThreadAddArchiveFormFactory : public OrvalisActionQThreadFactoryOf<ActionThreadAddArchiveForm> {};
