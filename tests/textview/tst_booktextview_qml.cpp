/*
 * Runs the Qt Quick Test cases under the name tst_booktextview_qml.
 */
#include <QtQuickTest>

QUICK_TEST_MAIN(tst_booktextview_qml)
