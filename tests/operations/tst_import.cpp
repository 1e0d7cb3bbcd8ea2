// Importing picture files through the real main window, its file dialog and
// the naming dialog.

#include "application.h"
#include "jpegstream.h"
#include "mainwindow.h"
#include "namingdialog.h"
#include "picturefiledialog.h"
#include "tform1.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QImageWriter>
#include <QTest>

using namespace Qt::StringLiterals;
using TestFiles::Record;

namespace {
const QColor Red(220, 0, 0), Green(0, 200, 0), Blue(0, 0, 220);

ModalStep name(const QString& text) {
    return typeAndPress(text, u"确定"_s);
}

// The proposal the naming dialog opened with, then `next` acts on it.
ModalStep proposal(QString* seen, const ModalStep& next) {
    return [seen, next](QWidget* dialog) {
        if (auto* naming = qobject_cast<TForm2*>(dialog)) {
            *seen = naming->Edit1->text();
            if (naming->Edit1->selectedText() != *seen)
                seen->append(u" (not selected)"_s);
        }
        next(dialog);
    };
}
} // namespace

class TestImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_folder = std::make_unique<WorkFolder>(); }
    void cleanup() { m_folder.reset(); }

    void jpegFileIsStoredByteForByte();
    void bitmapIsStoredAsQuality90Jpeg();
    void firstScoreOfAnEmptyLibrary();
    void proposalCountsTheListedScores();
    void cancelledNamingRestoresThePicture();
    void cancelledNamingOnEmptyLibraryLeavesAreaEmpty();
    void cancelledFileDialogLeavesPendingEdit();
    void emptyNameIsRefusedBlanksAreNot();
    void badFilesAddNothing_data();
    void badFilesAddNothing();
    void failedPostLeavesNothingPending_data();
    void failedPostLeavesNothingPending();
    void dialogRemembersFileAndFilter();
    void droppedFilesAreImportedOneAfterAnother();
    void droppedItemsThatAreNoPicturesAreRefusedAsTheImportRefuses();
    void onlyFilesAreTakenAndOnlyAsCopies();

private:
    QString file(const QString& name, const QByteArray& bytes) const {
        const QString path = m_folder->path(name);
        TestFiles::writeFile(path, bytes);
        return path;
    }
    QString bitmapFile(const QString& fileName, const QImage& image) const {
        const QString path = m_folder->path(fileName);
        QImageWriter(path, "bmp").write(image);
        return path;
    }
    std::unique_ptr<WorkFolder> m_folder;
};

namespace {
QMimeData* droppedFiles(QMimeData* data, const QStringList& paths) {
    QList<QUrl> items;
    for (const QString& path : paths)
        items << QUrl::fromLocalFile(path);
    data->setUrls(items);
    return data;
}

// What the naming dialog showed when it opened (the proposal, the colour of
// the picture shown, the scores stored by then), then the name typed in.
struct Naming {
    QString proposal;
    QColor shown;
    qsizetype stored = 0;
};
ModalStep noteNaming(QList<Naming>* seen, TForm1& form, const QString& folder,
                     const ModalStep& next) {
    return [seen, &form, folder, next](QWidget* dialog) {
        if (auto* naming = qobject_cast<TForm2*>(dialog))
            seen->append({naming->Edit1->text(), shownColor(form),
                          TestFiles::readLibrary(folder + u"/pictures.tbr"_s).size()});
        next(dialog);
    };
}
} // namespace

void TestImport::jpegFileIsStoredByteForByte() {
    m_folder->makeLibrary(
        {{u"r"_s, TestFiles::jpeg(60, 40, Red)}, {u"g"_s, TestFiles::jpeg(60, 40, Green)}});
    auto form = startMainWindow();
    // Bytes after the end marker belong to the file and stay with it.
    const QByteArray bytes = TestFiles::jpeg(300, 200, Blue) + "trailing bytes";
    const QString path = file(u"新曲.JPG"_s, bytes);

    QString proposed;
    QCOMPARE(runWithModals([&] { form->LoadFromFile2->trigger(); },
                           {chooseFile(path), proposal(&proposed, name(u"新的曲子"_s))}),
             2);
    QCOMPARE(proposed, u"图片3"_s);

    const QList<Record> stored = TestFiles::readLibrary(m_folder->library());
    QCOMPARE(stored.size(), 3);
    QCOMPARE(*stored[2].name, u"新的曲子"_s);
    QCOMPARE(*stored[2].picture, bytes);
    QCOMPARE(form->Values.PictureCount, 3);
    QCOMPARE(form->Label3->text(), u"3   张"_s);
    QCOMPARE(form->DBText1->text(), u"新的曲子"_s);
    QCOMPARE(form->DBGrid1->currentIndex().row(), 2);
    QVERIFY(nearColour(shownColor(*form), Blue));
    QCOMPARE(form->ADOQuery1.State(), DataSetState::Browse);
    // The post comes last, and leaves both navigation buttons on.
    QVERIFY(form->SpeedButton1->isEnabled());
    QVERIFY(form->SpeedButton2->isEnabled());
    QVERIFY(!form->Values.NameConfirmed);
}

void TestImport::bitmapIsStoredAsQuality90Jpeg() {
    m_folder->makeLibrary({{u"r"_s, TestFiles::jpeg(60, 40, Red)}});
    auto form = startMainWindow();
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Green);
    const QString path = bitmapFile(u"page.bmp"_s, image);

    runWithModals([&] { form->LoadFormFile->trigger(); }, {chooseFile(path), name(u"bitmap"_s)});
    const QList<Record> stored = TestFiles::readLibrary(m_folder->library());
    QCOMPARE(stored.size(), 2);
    const QByteArray& data = *stored[1].picture;
    QVERIFY(isBaselineQuality90Colour(data));
    const JpegPicture picture = JpegPicture::fromJpegData(data);
    QCOMPARE(picture.size(), QSize(320, 240));
    // What is shown after the post is the stored JPEG data.
    QVERIFY(form->Image1->picture().hasJpegData());
    QCOMPARE(form->Image1->picture().jpegData(), data);
    QVERIFY(nearColour(shownColor(*form), Green));
}

void TestImport::firstScoreOfAnEmptyLibrary() {
    m_folder->makeLibrary({});
    auto form = startMainWindow();
    const QString path = file(u"a.jpeg"_s, TestFiles::jpeg(80, 60, Red));
    QString proposed;
    runWithModals([&] { form->LoadFromFile2->trigger(); },
                  {chooseFile(path), proposal(&proposed, pressButton(u"确定"_s))});
    QCOMPARE(proposed, u"图片1"_s);
    QCOMPARE(TestFiles::readLibrary(m_folder->library()).size(), 1);
    QCOMPARE(*TestFiles::readLibrary(m_folder->library())[0].name, u"图片1"_s);
    QCOMPARE(form->Label3->text(), u"1   张"_s);
    QCOMPARE(form->DBGrid1->model()->rowCount(), 1);
    for (QWidget* button : {form->SpeedButton1, form->SpeedButton2, form->SpeedButton3})
        QVERIFY(button->isEnabled());
    for (QAction* item : {form->DeleteFormDB, form->SaveToFile, form->Rename, form->FiltByName})
        QVERIFY(item->isEnabled());
}

// The proposal follows the count label, not the names in use: names need not be unique.
void TestImport::proposalCountsTheListedScores() {
    m_folder->makeLibrary(
        {{u"图片2"_s, TestFiles::jpeg(40, 30)}, {u"图片3"_s, TestFiles::jpeg(40, 30)}});
    auto form = startMainWindow();
    const QString path = file(u"b.jpg"_s, TestFiles::jpeg(40, 30, Blue));
    QString first, second;
    runWithModals([&] { form->LoadFormFile->trigger(); },
                  {chooseFile(path), proposal(&first, pressButton(u"确定"_s))});
    runWithModals([&] { form->LoadFormFile->trigger(); },
                  {chooseFile(path), proposal(&second, pressButton(u"确定"_s))});
    QCOMPARE(first, u"图片3"_s);
    QCOMPARE(second, u"图片4"_s);
    QStringList names;
    for (const Record& record : TestFiles::readLibrary(m_folder->library()))
        names << *record.name;
    QCOMPARE(names, QStringList({u"图片2"_s, u"图片3"_s, u"图片3"_s, u"图片4"_s}));
}

void TestImport::cancelledNamingRestoresThePicture() {
    m_folder->makeLibrary(
        {{u"r"_s, TestFiles::jpeg(200, 100, Red)}, {u"g"_s, TestFiles::jpeg(60, 40, Green)}});
    auto form = startMainWindow();
    const QByteArray before = TestFiles::readFile(m_folder->library());
    const QString path = file(u"blue.jpg"_s, TestFiles::jpeg(120, 90, Blue));
    QColor whileNaming;
    const ModalStep lookThenCancel = [&](QWidget* dialog) {
        whileNaming = shownColor(*form);
        pressButton(u"取消"_s)(dialog);
    };
    runWithModals([&] { form->LoadFormFile->trigger(); }, {chooseFile(path), lookThenCancel});
    QVERIFY(nearColour(whileNaming, Blue));
    QVERIFY(nearColour(shownColor(*form), Red));
    QCOMPARE(form->Label3->text(), u"2   张"_s);
    QCOMPARE(form->DBGrid1->model()->rowCount(), 2);
    QCOMPARE(TestFiles::readFile(m_folder->library()), before);
    QVERIFY(!form->Values.NameConfirmed);

    // The close box cancels too; the edit it leaves pending holds nothing.
    const ModalStep closeBox = [](QWidget* dialog) { dialog->close(); };
    runWithModals([&] { form->LoadFormFile->trigger(); }, {chooseFile(path), closeBox});
    QCOMPARE(form->ADOQuery1.State(), DataSetState::Edit);
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    QCOMPARE(form->ADOQuery1.State(), DataSetState::Browse);
    QVERIFY(nearColour(shownColor(*form), Green));
    QCOMPARE(TestFiles::readFile(m_folder->library()), before);
}

void TestImport::cancelledNamingOnEmptyLibraryLeavesAreaEmpty() {
    m_folder->makeLibrary({});
    auto form = startMainWindow();
    const QString path = file(u"blue.jpg"_s, TestFiles::jpeg(120, 90, Blue));
    runWithModals([&] { form->LoadFormFile->trigger(); },
                  {chooseFile(path), pressButton(u"取消"_s)});
    QVERIFY(!form->Image1->hasPicture());
    // The blank record the import started is pending, not stored.
    QCOMPARE(form->ADOQuery1.State(), DataSetState::Insert);
    QCOMPARE(form->DBGrid1->model()->rowCount(), 1);
    QCOMPARE(TestFiles::readLibrary(m_folder->library()).size(), 0);
    QCOMPARE(form->Label3->text(), u"0   张"_s);
}

void TestImport::cancelledFileDialogLeavesPendingEdit() {
    m_folder->makeLibrary({{u"r"_s, TestFiles::jpeg(60, 40, Red)}});
    auto form = startMainWindow();
    const QByteArray before = TestFiles::readFile(m_folder->library());
    runWithModals([&] { form->LoadFormFile->trigger(); }, {pressButton(u"取消"_s)});
    QCOMPARE(form->ADOQuery1.State(), DataSetState::Edit);
    QVERIFY(nearColour(shownColor(*form), Red));
    QCOMPARE(form->Label3->text(), u"1   张"_s);
    QCOMPARE(TestFiles::readFile(m_folder->library()), before);
}

void TestImport::emptyNameIsRefusedBlanksAreNot() {
    m_folder->makeLibrary({{u"r"_s, TestFiles::jpeg(60, 40, Red)}});
    auto form = startMainWindow();
    const QString path = file(u"g.jpg"_s, TestFiles::jpeg(60, 40, Green));
    const int steps =
        runWithModals([&] { form->LoadFormFile->trigger(); },
                      {chooseFile(path), name(QString()), expectBox(u"请输入图片名！"_s),
                       name(QString()), expectBox(u"请输入图片名！"_s), name(u"   "_s)});
    QCOMPARE(steps, 6);
    const QList<Record> stored = TestFiles::readLibrary(m_folder->library());
    QCOMPARE(stored.size(), 2);
    QCOMPARE(*stored[1].name, u"   "_s);

    // A fresh dialog each time: the text typed before does not come back.
    QString proposed;
    runWithModals([&] { form->LoadFormFile->trigger(); },
                  {chooseFile(path), proposal(&proposed, pressButton(u"取消"_s))});
    QCOMPARE(proposed, u"图片3"_s);
}

void TestImport::badFilesAddNothing_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("pattern"); // of the report; %1 stands for the file's path
    const auto exactly = [](const QString& text) { return QRegularExpression::escape(text); };
    QTest::newRow("unknown extension") << u"page.png"_s << QByteArray("png")
                                       << exactly(u"Unknown picture file extension (.png)"_s);
    QTest::newRow("missing file") << u"gone.jpg"_s << QByteArray()
                                  << exactly(u"Cannot open file \""_s) + u"%1"_s +
                                         exactly(u"\". No such file or directory."_s);
    QTest::newRow("bitmap that is not one")
        << u"bad.bmp"_s << QByteArray("not a bitmap") << exactly(u"Bitmap image is not valid."_s);
    QTest::newRow("jpg that is not JPEG")
        << u"bad.jpg"_s << QByteArray("not a picture") << u"JPEG error #\\d+\\."_s;
    QTest::newRow("icon") << u"icon.ico"_s << QByteArray("\0\0\1\0", 4) << u"JPEG error #\\d+\\."_s;
    QTest::newRow("metafile") << u"drawing.wmf"_s << QByteArray("\xd7\xcd\xc6\x9a")
                              << u"JPEG error #\\d+\\."_s;
}

void TestImport::badFilesAddNothing() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, pattern);
    m_folder->makeLibrary({{u"r"_s, TestFiles::jpeg(60, 40, Red)}});
    auto form = startMainWindow();
    const QByteArray before = TestFiles::readFile(m_folder->library());
    const QString path = m_folder->path(fileName);
    if (!bytes.isEmpty())
        TestFiles::writeFile(path, bytes);

    QList<SeenBox> reports;
    const ModalStep report = [&](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            reports << SeenBox{box->windowTitle(), box->text(), box->icon(), {}};
        pressButton(u"OK"_s)(dialog);
    };
    QCOMPARE(runWithModals([&] { form->LoadFormFile->trigger(); }, {chooseFile(path), report}), 2);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0].icon, QMessageBox::Critical);
    const QString expected =
        u'^' + QString(pattern).replace(u"%1"_s, QRegularExpression::escape(path)) + u'$';
    QVERIFY2(reports[0].text.contains(QRegularExpression(expected)), qPrintable(reports[0].text));
    QVERIFY(nearColour(shownColor(*form), Red));
    QCOMPARE(form->Label3->text(), u"1   张"_s);
    QVERIFY(!form->Values.NameConfirmed);
    QCOMPARE(TestFiles::readFile(m_folder->library()), before);
    // The program goes on: the next import works.
    const QString good = file(u"good.jpg"_s, TestFiles::jpeg(60, 40, Blue));
    runWithModals([&] { form->LoadFormFile->trigger(); }, {chooseFile(good), name(u"good"_s)});
    QCOMPARE(TestFiles::readLibrary(m_folder->library()).size(), 2);
}

void TestImport::failedPostLeavesNothingPending_data() {
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QList<Record>>("scores");
    const QList<Record> one{{u"r"_s, TestFiles::jpeg(60, 40, Red)}};
    QTest::newRow("import, one score") << false << one;
    QTest::newRow("import, empty library") << false << QList<Record>();
    QTest::newRow("paste, one score") << true << one;
    QTest::newRow("paste, empty library") << true << QList<Record>();
}

// A library that refuses the new score (read-only, locked by another
// program): the error is reported, and the score is dropped then and there,
// so no later step writes it; count, list and commands show what the file holds.
void TestImport::failedPostLeavesNothingPending() {
    QFETCH(bool, paste);
    QFETCH(QList<Record>, scores);
    m_folder->makeLibrary(scores);
    TestFiles::execute(m_folder->library(),
                       u"create trigger refuse before insert on pictures "
                       u"begin select raise(abort, 'the library is read-only'); end"_s);
    auto form = startMainWindow();
    const QByteArray before = TestFiles::readFile(m_folder->library());
    // The picture commands; the navigation buttons follow the record set.
    const auto commands = [&form] {
        QStringList on = enabledControls(*form);
        on.removeAll(u"上一张"_s);
        on.removeAll(u"下一张"_s);
        return on;
    };
    const QStringList commandsBefore = commands();
    const QString labelBefore = form->Label3->text();
    const ModalStep refused = expectBox(u"the library is read-only."_s);
    if (paste) {
        QImage bitmap(60, 40, QImage::Format_RGB32);
        bitmap.fill(Green);
        QApplication::clipboard()->setImage(bitmap);
        runWithModals([&] { form->Paste2->trigger(); }, {name(u"dropped"_s), refused});
    } else {
        const QString path = file(u"g.jpg"_s, TestFiles::jpeg(60, 40, Green));
        runWithModals([&] { form->LoadFormFile->trigger(); },
                      {chooseFile(path), name(u"dropped"_s), refused});
    }
    QCOMPARE(form->ADOQuery1.State(), DataSetState::Browse);
    QCOMPARE(listedNames(*form), scores.isEmpty() ? QStringList() : QStringList(u"r"_s));
    QCOMPARE(form->Label3->text(), labelBefore);
    QCOMPARE(form->Values.PictureCount, qint32(scores.size()));
    QCOMPARE(commands(), commandsBefore);
    QCOMPARE(form->Image1->hasPicture(), !scores.isEmpty());
    if (!scores.isEmpty())
        QVERIFY(nearColour(shownColor(*form), Red));

    // Once the library takes changes again, stepping writes nothing.
    TestFiles::execute(m_folder->library(), u"drop trigger refuse"_s);
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    form->ADOQuery1.Last();
    QCOMPARE(TestFiles::readLibrary(m_folder->library()).size(), scores.size());
    QVERIFY(form->isVisible());
}

void TestImport::dialogRemembersFileAndFilter() {
    m_folder->makeLibrary({{u"r"_s, TestFiles::jpeg(60, 40, Red)}});
    auto form = startMainWindow();
    QCOMPARE(form->OpenPictureDialog1->nameFilters(),
             QStringList({u"JPEG Image File (*.jpg)"_s, u"JPEG Image File (*.jpeg)"_s,
                          u"Bitmaps (*.bmp)"_s, u"All Support Files(*.jpg *.jpeg *.bmp)"_s}));
    const QString path = file(u"g.jpg"_s, TestFiles::jpeg(60, 40, Green));
    QString firstFilter, secondFilter, secondName;
    const ModalStep pickBitmapsThenChoose = [&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        firstFilter = files->selectedNameFilter();
        files->selectNameFilter(u"Bitmaps (*.bmp)"_s);
        chooseFile(path)(dialog);
    };
    const ModalStep look = [&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        secondFilter = files->selectedNameFilter();
        secondName = files->selectedFiles().value(0);
        files->reject();
    };
    runWithModals([&] { form->LoadFormFile->trigger(); },
                  {pickBitmapsThenChoose, pressButton(u"取消"_s)});
    runWithModals([&] { form->LoadFormFile->trigger(); }, {look});
    QCOMPARE(firstFilter, u"JPEG Image File (*.jpg)"_s);
    QCOMPARE(secondFilter, u"Bitmaps (*.bmp)"_s);
    QCOMPARE(secondName, path);
}

// Each dropped file takes the import's road, as if chosen in its file dialog:
// shown, named with the next number, stored; the next one's naming comes once
// the one before is stored. A cancelled naming ends that file only.
void TestImport::droppedFilesAreImportedOneAfterAnother() {
    m_folder->makeLibrary({{u"r"_s, TestFiles::jpeg(60, 40, Red)}});
    auto form = startMainWindow();
    // The edit a cancelled import leaves pending is where the drop starts from.
    runWithModals([&] { form->LoadFormFile->trigger(); }, {pressButton(u"取消"_s)});
    const QByteArray jpeg = TestFiles::jpeg(120, 90, Blue) + "trailing bytes";
    QImage bitmap(80, 60, QImage::Format_RGB32);
    bitmap.fill(Green);
    const QStringList paths{file(u"蓝色.jpg"_s, jpeg),
                            file(u"red.jpeg"_s, TestFiles::jpeg(40, 30, Red.darker())),
                            bitmapFile(u"green.BMP"_s, bitmap)};

    QMimeData data;
    Qt::DropAction taken = Qt::IgnoreAction;
    QList<Naming> seen;
    const QString folder = m_folder->path(QString());
    QCOMPARE(runWithModals([&] { taken = dropOn(form->Image1, *droppedFiles(&data, paths)); },
                           {noteNaming(&seen, *form, folder, name(u"蓝"_s)),
                            noteNaming(&seen, *form, folder, pressButton(u"取消"_s)),
                            noteNaming(&seen, *form, folder, name(u"绿"_s))}),
             3);
    QCOMPARE(taken, Qt::CopyAction);
    QCOMPARE(seen.size(), 3);
    const QStringList proposals{seen[0].proposal, seen[1].proposal, seen[2].proposal};
    QCOMPARE(proposals, QStringList({u"图片2"_s, u"图片3"_s, u"图片3"_s}));
    QVERIFY(nearColour(seen[0].shown, Blue));
    QVERIFY(nearColour(seen[1].shown, Red.darker()));
    QVERIFY(nearColour(seen[2].shown, Green));
    const QList<qsizetype> storedMeanwhile{seen[0].stored, seen[1].stored, seen[2].stored};
    QCOMPARE(storedMeanwhile, QList<qsizetype>({1, 2, 2}));

    const QList<Record> stored = TestFiles::readLibrary(m_folder->library());
    QCOMPARE(stored.size(), 3);
    QCOMPARE(*stored[1].picture, jpeg);
    QVERIFY(isBaselineQuality90Colour(*stored[2].picture));
    QCOMPARE(form->Label3->text(), u"3   张"_s);
    QCOMPARE(listedNames(*form), QStringList({u"r"_s, u"蓝"_s, u"绿"_s}));
    QCOMPARE(form->ADOQuery1.State(), DataSetState::Browse);
    QVERIFY(nearColour(shownColor(*form), Green));
}

// Each item the import would refuse gets the import's own report, and the
// items after it still come.
void TestImport::droppedItemsThatAreNoPicturesAreRefusedAsTheImportRefuses() {
    m_folder->makeLibrary({{u"r"_s, TestFiles::jpeg(60, 40, Red)}});
    auto form = startMainWindow();
    const QString png = file(u"page.png"_s, "png");
    const QString folder = m_folder->path(u"scans"_s);
    const QString jpegFolder = m_folder->path(u"album.jpg"_s);
    QVERIFY(QDir().mkdir(folder) && QDir().mkdir(jpegFolder));
    const QString good = file(u"good.jpg"_s, TestFiles::jpeg(60, 40, Blue));
    QMimeData data;
    droppedFiles(&data, {png, folder, jpegFolder});
    data.setUrls(data.urls() << QUrl(u"https://user:secret@example.com/score.jpg"_s)
                             << QUrl::fromLocalFile(good));

    QList<SeenBox> reports;
    const ModalStep report = recordBox(&reports);
    QCOMPARE(runWithModals([&] { dropOn(form->Image1, data); },
                           {report, report, report, report, name(u"good"_s)}),
             5);
    QStringList texts;
    for (const SeenBox& seen : reports) {
        QCOMPARE(seen.icon, QMessageBox::Critical);
        texts << seen.text;
    }
    QCOMPARE(texts, QStringList({u"Unknown picture file extension (.png)"_s,
                                 u"Unknown picture file extension (.)"_s,
                                 u"Cannot open file \"%1\". Is a directory."_s.arg(jpegFolder),
                                 u"Cannot open file \"https://user@example.com/score.jpg\". "
                                 u"Not a local file."_s}));
    QCOMPARE(listedNames(*form), QStringList({u"r"_s, u"good"_s}));
    QCOMPARE(TestFiles::readLibrary(m_folder->library()).size(), 2);
}

// The window takes files while the import command is on, over any part of it,
// and only as copies: the files stay where they were.
void TestImport::onlyFilesAreTakenAndOnlyAsCopies() {
    m_folder->makeLibrary({{u"r"_s, TestFiles::jpeg(60, 40, Red)}});
    auto form = startMainWindow();
    const QString good = file(u"good.jpg"_s, TestFiles::jpeg(60, 40, Blue));
    QMimeData files, text;
    droppedFiles(&files, {good});
    text.setText(good);
    QList<Qt::DropAction> taken;
    QCOMPARE(runWithModals(
                 [&] {
                     taken << dropOn(form->Image1, text);
                     taken << dropOn(form->Image1, files, Qt::MoveAction);
                     form->LoadFromFile2->setEnabled(false);
                     taken << dropOn(form->Image1, files);
                     form->LoadFromFile2->setEnabled(true);
                 },
                 {}),
             0);
    QCOMPARE(taken, QList<Qt::DropAction>(3, Qt::IgnoreAction));
    QCOMPARE(TestFiles::readLibrary(m_folder->library()).size(), 1);

    for (QWidget* where :
         {static_cast<QWidget*>(form->DBGrid1->viewport()), static_cast<QWidget*>(form->Label3)}) {
        Qt::DropAction action = Qt::IgnoreAction;
        QCOMPARE(runWithModals([&] { action = dropOn(where, files); }, {pressButton(u"取消"_s)}),
                 1);
        QCOMPARE(action, Qt::CopyAction);
    }
    QCOMPARE(TestFiles::readLibrary(m_folder->library()).size(), 1);
}

int main(int argc, char* argv[]) {
    Application app(argc, argv);
    TestImport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_import.moc"
