/*
 * Builds the reader's controller from a QML snippet and checks that it loads a book when given
 * nothing but the id. App state and scene come from what the environment registers with the
 * engine, and the snippet's two extra properties read the nested chapter and search objects
 * through QML.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "TxtReaderController.h"
#include "TxtReaderFixture.h"
#include "UuidText.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

using namespace quillmere;

// The reader's controller as the view creates it: by book id, with the app's singletons.
class TxtQmlTest : public QObject
{
    Q_OBJECT

private slots:
    void createdFromQml();
};

void TxtQmlTest::createdFromQml()
{
    AppTestEnvironment &env = AppTestEnvironment::instance();
    TxtReaderFixture books(env.appState());
    const Book book = books.addBook(chinesePassage().toUtf8(), std::nullopt, "桃花源记");

    QQmlEngine engine;
    // Must come before setData(), which resolves the Quillmere import.
    env.registerWith(engine);
    QQmlComponent component(&engine);
    component.setData(QStringLiteral(R"(
        import QtQml
        import Quillmere
        TxtReaderController {
            appState: AppState
            scene: Scene
            property int chapterCount: chapters.count
            property string searchState: search.state === SearchSession.Prompt ? "hint" : "other"
            Component.onCompleted: appear()
        }
    )")
                          .toUtf8(),
        QUrl());
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> object(component.beginCreate(engine.rootContext()));
    QVERIFY(object);
    // Set between beginCreate() and completeCreate(), because completion runs
    // Component.onCompleted and with it appear(), which needs the id to load the book.
    object->setProperty("bookId", uuidText(book.id()));
    component.completeCreate();
    auto *reader = qobject_cast<TxtReaderController *>(object.get());
    QVERIFY(reader);
    QVERIFY(waitForLoad(*reader));
    QCOMPARE(object->property("title").toString(), QStringLiteral("桃花源记"));
    QCOMPARE(object->property("contentState").toInt(), int(TxtReaderController::Reading));
    QCOMPARE(object->property("chapterCount").toInt(), 2);
    // Getting "hint" also shows that the SearchSession enum is visible from QML.
    QCOMPARE(object->property("searchState").toString(), QStringLiteral("hint"));
    QCOMPARE(object->property("scene").value<QObject *>(), &env.scene());
}

QTEST_MAIN(TxtQmlTest)
#include "tst_txtqml.moc"
