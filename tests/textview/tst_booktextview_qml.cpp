#include "textview/TextViewQmlTypes.h"

#include <QObject>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable() { quillmere::registerTextViewQmlTypes(); }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_booktextview_qml, Setup)
#include "tst_booktextview_qml.moc"
