// The designer's document without a screen: bands and objects added, moved, resized, aligned
// and reordered, every step undone and redone back to the same template; snapping; property
// changes that survive saving and opening; refused values; and the expression check with the
// position of the fault.

#include "reports/designer/model/DesignerDocument.h"
#include "reports/designer/model/ExpressionCatalog.h"
#include "reports/engine/ReportError.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace lumeno::reports;

namespace {

// A template with a page header, a data band on a dataset and a page footer, nothing on them.
ReportTemplate plain()
{
    // Band order matters to every test: Header is band 0 (20 high), Rows is band 1 (8 high, on
    // 报价列表) and Footer is band 2 (10 high), and the tests address bands by these indices.
    ReportTemplate t;
    t.name = QStringLiteral("报价单");
    Band header = Band::defaults(BandType::PageHeader);
    header.name = QStringLiteral("Header");
    header.height = 20;
    Band rows = Band::defaults(BandType::MasterData);
    rows.name = QStringLiteral("Rows");
    rows.height = 8;
    rows.dataset = QStringLiteral("报价列表");
    Band footer = Band::defaults(BandType::PageFooter);
    footer.name = QStringLiteral("Footer");
    footer.height = 10;
    t.bands << header << rows << footer;
    return t;
}

// Expects a reference to an object that exists, since the result of object() is used without a
// check.
QRectF rectOf(const DesignerDocument& doc, ObjectRef ref)
{
    return doc.object(ref)->rect;
}

// Band names in their current order, so a test can check where an added or moved band landed.
QStringList bandNames(const DesignerDocument& doc)
{
    QStringList out;
    for (int b = 0; b < doc.bandCount(); ++b)
        out << doc.band(b).name;
    return out;
}

} // namespace

// Each slot builds its own DesignerDocument from plain(), so no state carries over between tests.
class TestDesignerDocument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every step of an editing session undone in turn gives back the template of each step
    // before it, down to the one opened, and redone gives each step again.
    void undoAndRedoRetraceEveryStep()
    {
        // Each entry of steps is the template's XML after a step; entry 0 is the template as
        // opened, so entry i is the state after i undoable steps.
        DesignerDocument doc;
        doc.setTemplate(plain());
        QList<QByteArray> steps{doc.reportTemplate().toXml()};
        // Checks that the step reported a change, records the new XML, and checks that the step
        // pushed exactly one undo command (count equals snapshots less the opened one).
        auto step = [&](bool changed) {
            QVERIFY(changed);
            steps << doc.reportTemplate().toXml();
            QCOMPARE(doc.undoStack()->count(), steps.size() - 1);
        };

        // A summary goes after the data band and before the page footer, so it lands at index 2
        // and takes its type's name with the counter 1.
        const int summary = doc.addBand(BandType::Summary);
        step(true);
        QCOMPARE(bandNames(doc), (QStringList{"Header", "Rows", "Summary1", "Footer"}));
        QCOMPARE(summary, 2);
        // Objects are appended to band 0 in order, so they get indices 0, 1 and 2.
        const ObjectRef title = doc.addObject(0, ObjectKind::Text, QRectF(10, 2, 60, 8));
        step(title.index == 0);
        const ObjectRef line = doc.addObject(0, ObjectKind::Line, QRectF(0, 15, 190, 0));
        step(line.index == 1);
        const ObjectRef box = doc.addObject(0, ObjectKind::Rect, QRectF(100, 3, 20, 10));
        step(box.index == 2);
        doc.select({title});
        // Only the title is selected: (10, 2) moved by (5, 1) lands on (15, 3).
        step(doc.moveSelection(QPointF(5, 1)));
        QCOMPARE(rectOf(doc, title).topLeft(), QPointF(15, 3));
        step(doc.resizeObject(box, QRectF(100, 4, 30, 12)));
        doc.select({title, box});
        // The first selected object is the reference, so the box's top moves to the title's top of
        // 3.
        step(doc.align(AlignMode::Top));
        QCOMPARE(rectOf(doc, box).top(), 3.0);
        // The box takes the title's height of 8.
        step(doc.sameSize(SizeMode::Height));
        QCOMPARE(rectOf(doc, box).height(), rectOf(doc, title).height());
        doc.select({title});
        // The title moves to the end of band 0's list (line, box, title), and the selection
        // follows it to index 2.
        step(doc.bringToFront());
        QCOMPARE(doc.selection(), (QList<ObjectRef>{{0, 2}}));
        QCOMPARE(doc.object({0, 2})->kind, ObjectKind::Text);
        // The title is now addressed by its new reference {0, 2}.
        step(doc.setObjectProperty({0, 2}, QStringLiteral("text"), QStringLiteral("[报价列表.\"QuoACode\"]")));
        doc.copy();
        // Pasting into the empty summary band puts the one copied object there.
        step(doc.paste(summary));
        QCOMPARE(doc.band(summary).objects.size(), 1);
        // 12.4 is stored as 12.0, as the next check shows.
        step(doc.setBandHeight(1, 12.4));
        QCOMPARE(doc.band(1).height, 12.0);
        // Moving the summary up one swaps it with Rows.
        step(doc.moveBand(summary, -1));
        QCOMPARE(bandNames(doc), (QStringList{"Header", "Summary1", "Rows", "Footer"}));
        // After bringToFront, {0, 0} is the line.
        doc.select({{0, 0}});
        step(doc.deleteSelection());
        // After the move the footer is band 3.
        step(doc.removeBand(3));
        QCOMPARE(doc.bandCount(), 3);

        // Undoing from the last step back gives each earlier snapshot in turn, ending at entry 0,
        // the opened template, which counts as unmodified.
        for (int i = int(steps.size()) - 2; i >= 0; --i) {
            doc.undoStack()->undo();
            QCOMPARE(doc.reportTemplate().toXml(), steps[i]);
        }
        QVERIFY(!doc.isModified());
        // Redo then replays steps 1 to the last, and the document is modified again.
        for (int i = 1; i < steps.size(); ++i) {
            doc.undoStack()->redo();
            QCOMPARE(doc.reportTemplate().toXml(), steps[i]);
        }
        QVERIFY(doc.isModified());
    }

    // Undo puts the selection and the current band back with the template, so that what the
    // user sees selected is what was changed.
    void undoRestoresTheSelection()
    {
        DesignerDocument doc;
        doc.setTemplate(plain());
        // Both objects go to band 1, so the current band is 1 when they are deleted.
        const ObjectRef a = doc.addObject(1, ObjectKind::Text, QRectF(0, 0, 20, 5));
        const ObjectRef b = doc.addObject(1, ObjectKind::Text, QRectF(30, 0, 20, 5));
        doc.select({a, b});
        QVERIFY(doc.deleteSelection());
        QVERIFY(doc.selection().isEmpty());
        // Undo brings back both the deleted objects and the selection that held them.
        doc.undoStack()->undo();
        QCOMPARE(doc.selection(), (QList<ObjectRef>{a, b}));
        QCOMPARE(doc.currentBand(), 1);

        // Removing a band drops its objects from the selection and shifts later references.
        doc.select({ObjectRef{1, 0}});
        // The objects are named Text1 and Text2 in Rows and Text3 in the footer; the name later
        // tells which object a reference points at.
        const ObjectRef footerText = doc.addObject(2, ObjectKind::Text, QRectF(0, 0, 20, 5));
        doc.select({ObjectRef{1, 0}, footerText});
        // Removing Rows drops {1, 0} from the selection and moves the footer object's reference
        // from {2, 0} to {1, 0}.
        QVERIFY(doc.removeBand(1));
        QCOMPARE(doc.selection(), (QList<ObjectRef>{{1, 0}}));
        QCOMPARE(doc.object(doc.selection().first())->name, QStringLiteral("Text3"));
    }

    // Arrow-key nudges of one selection are one step to undo; another selection starts anew.
    void nudgesMergeIntoOneStep()
    {
        DesignerDocument doc;
        doc.setTemplate(plain());
        const ObjectRef a = doc.addObject(0, ObjectKind::Text, QRectF(10, 5, 20, 5));
        const ObjectRef b = doc.addObject(0, ObjectKind::Text, QRectF(40, 5, 20, 5));
        // The two addObject calls have already pushed their steps; only what follows is counted.
        const int before = doc.undoStack()->count();
        doc.select({a});
        // Three nudges of the same selection add one step between them.
        for (int i = 0; i < 3; ++i)
            QVERIFY(doc.nudgeSelection(0.1, 0));
        QCOMPARE(doc.undoStack()->count(), before + 1);
        QCOMPARE(rectOf(doc, a).x(), 10.3); // not snapped: a nudge moves by exactly its step
        // A different selection starts a new step even though the nudge is of the same kind.
        doc.select({b});
        QVERIFY(doc.nudgeSelection(0, -1));
        QCOMPARE(doc.undoStack()->count(), before + 2);
        // Two undos take back b's nudge and then all three of a's.
        doc.undoStack()->undo();
        doc.undoStack()->undo();
        QCOMPARE(rectOf(doc, a).x(), 10.0);
        QCOMPARE(rectOf(doc, b).y(), 5.0);
    }

    // Each row gives the grid step, the move of the selection and where its first object (a) must
    // land.
    void snapsToTheGridAndTheBandEdges_data()
    {
        QTest::addColumn<double>("grid");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QPointF>("landed");
        // The page header is 190 wide (A4, margins of 10) and 20 high; the object 20 x 5 at (50, 5).
        QTest::newRow("grid 1") << 1.0 << QPointF(3.4, 0.6) << QPointF(53, 6);
        // The same raw position rounds to multiples of 5: (55, 5).
        QTest::newRow("grid 5") << 5.0 << QPointF(3.4, 0.6) << QPointF(55, 5);
        // Raw x is 0.7, close to the band's left edge, and lands on 0.
        QTest::newRow("near the left edge") << 5.0 << QPointF(-49.3, 0) << QPointF(0, 5);
        // Raw x is 169.4, so the right side is at 189.4, near the band's width of 190; the object
        // is put flush at 170, where the grid alone would give 169.
        QTest::newRow("near the right edge") << 1.0 << QPointF(119.4, 0) << QPointF(170, 5);
        // Raw y is 14.7, so the bottom is at 19.7, near the band's height of 20; the object lands
        // at 15, where a grid of 2 would give 14.
        QTest::newRow("near the bottom") << 2.0 << QPointF(0, 9.7) << QPointF(50, 15);
    }
    void snapsToTheGridAndTheBandEdges()
    {
        QFETCH(double, grid);
        QFETCH(QPointF, delta);
        QFETCH(QPointF, landed);
        DesignerDocument doc;
        doc.setTemplate(plain());
        doc.setGridSize(grid);
        // Snapping is off while b is placed so that its off-grid position (80.5, 5.5) is kept as
        // given.
        doc.setSnapToGrid(false);
        const ObjectRef a = doc.addObject(0, ObjectKind::Text, QRectF(50, 5, 20, 5));
        const ObjectRef b = doc.addObject(0, ObjectKind::Text, QRectF(80.5, 5.5, 20, 5));
        // With snapping on, only the first selected object is snapped; the others move by the same
        // corrected offset.
        doc.setSnapToGrid(true);
        doc.select({a, b});
        QVERIFY(doc.moveSelection(delta));
        QCOMPARE(rectOf(doc, a).topLeft(), landed);
        // The others keep their distance to the first.
        QCOMPARE(rectOf(doc, b).topLeft() - rectOf(doc, a).topLeft(), QPointF(30.5, 0.5));
    }

    void alignAndSameSize_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QRectF>>("expected");
        // The first selected object (10, 2, 40 x 6) is the one the others line up with.
        QTest::newRow("left") << int(AlignMode::Left) << QList<QRectF>{{10, 2, 40, 6}, {10, 10, 20, 4}, {10, 20, 10, 10}};
        // The reference's right edge is 50: b (20 wide) moves to 30 and c (10 wide) to 40.
        QTest::newRow("right") << int(AlignMode::Right) << QList<QRectF>{{10, 2, 40, 6}, {30, 10, 20, 4}, {40, 20, 10, 10}};
        QTest::newRow("top") << int(AlignMode::Top) << QList<QRectF>{{10, 2, 40, 6}, {60, 2, 20, 4}, {100, 2, 10, 10}};
        // The reference's bottom is 8: b (4 high) moves to y 4 and c (10 high) to y -2, above the
        // band's top, with no clamping.
        QTest::newRow("bottom") << int(AlignMode::Bottom) << QList<QRectF>{{10, 2, 40, 6}, {60, 4, 20, 4}, {100, -2, 10, 10}};
        // The reference's centre x is 30: b moves to 20 and c to 25.
        QTest::newRow("centres across") << int(AlignMode::HorizontalCenter)
                                        << QList<QRectF>{{10, 2, 40, 6}, {20, 10, 20, 4}, {25, 20, 10, 10}};
        // The reference's centre y is 5: b moves to y 3 and c to y 0.
        QTest::newRow("centres down") << int(AlignMode::VerticalCenter)
                                      << QList<QRectF>{{10, 2, 40, 6}, {60, 3, 20, 4}, {100, 0, 10, 10}};
        QTest::newRow("same width") << 100 + int(SizeMode::Width)
                                    << QList<QRectF>{{10, 2, 40, 6}, {60, 10, 40, 4}, {100, 20, 40, 10}};
        QTest::newRow("same height") << 100 + int(SizeMode::Height)
                                     << QList<QRectF>{{10, 2, 40, 6}, {60, 10, 20, 6}, {100, 20, 10, 6}};
        QTest::newRow("same size") << 100 + int(SizeMode::Both)
                                   << QList<QRectF>{{10, 2, 40, 6}, {60, 10, 40, 6}, {100, 20, 40, 6}};
    }
    void alignAndSameSize()
    {
        QFETCH(int, mode);
        QFETCH(QList<QRectF>, expected);
        DesignerDocument doc;
        ReportTemplate t = plain();
        // The header is raised to 40 so that c, down to y 30, lies inside the band.
        t.bands[0].height = 40;
        doc.setTemplate(t);
        const ObjectRef a = doc.addObject(0, ObjectKind::Text, QRectF(10, 2, 40, 6));
        const ObjectRef b = doc.addObject(0, ObjectKind::Text, QRectF(60, 10, 20, 4));
        const ObjectRef c = doc.addObject(0, ObjectKind::Rect, QRectF(100, 20, 10, 10));
        doc.select({a, b, c});
        // Both kinds of command report whether anything changed.
        QVERIFY(mode >= 100 ? doc.sameSize(SizeMode(mode - 100)) : doc.align(AlignMode(mode)));
        QCOMPARE((QList<QRectF>{rectOf(doc, a), rectOf(doc, b), rectOf(doc, c)}), expected);
        // One object has nothing to line up with.
        doc.select({b});
        QVERIFY(!doc.align(AlignMode::Left));
        QVERIFY(!doc.sameSize(SizeMode::Both));
    }

    // A band added without a place goes where its type belongs; objects dragged outward are
    // kept normalised, except a line, whose direction is its drawing.
    void bandsAndObjectsFindTheirPlace()
    {
        DesignerDocument doc;
        doc.setTemplate(plain());
        // Each band type has its own slot: a report title goes before the page header, a master
        // header right before its data band, and a detail after the master data.
        doc.addBand(BandType::ReportTitle);
        doc.addBand(BandType::DetailData);
        doc.addBand(BandType::MasterHeader);
        QCOMPARE(bandNames(doc), (QStringList{"ReportTitle1", "Header", "MasterHeader1", "Rows", "DetailData1", "Footer"}));
        // The current band is the one added last; the master header ended up at index 2.
        QCOMPARE(doc.currentBand(), 2);
        // Moving the first band up or the last band down is refused.
        QVERIFY(!doc.moveBand(0, -1));
        QVERIFY(!doc.moveBand(5, 1));

        // The rectangle is given corner to corner backwards, from (30, 6) to (10, 2); it is stored
        // as (10, 2, 20, 4).
        const ObjectRef box = doc.addObject(3, ObjectKind::Rect, QRectF(QPointF(30, 6), QPointF(10, 2)));
        QCOMPARE(rectOf(doc, box), QRectF(10, 2, 20, 4));
        const ObjectRef line = doc.addObject(3, ObjectKind::Line, QRectF(QPointF(30, 6), QPointF(10, 2)));
        QCOMPARE(rectOf(doc, line), QRectF(QPointF(30, 6), QPointF(10, 2)));
        // Band -1 is accepted and returned as is; with no rect given, the barcode takes a default
        // size of 40 x 12.
        const ObjectRef code = doc.addObject(-1, ObjectKind::Barcode);
        QCOMPARE(code.band, -1);
        QCOMPARE(rectOf(doc, code).size(), QSizeF(40, 12));
        // Names are counted per kind, so the first rectangle and the first barcode are both number
        // 1.
        QCOMPARE(doc.object(box)->name, QStringLiteral("Rect1"));
        QCOMPARE(doc.object(code)->name, QStringLiteral("Barcode1"));
        // The query area only partly covers the box (x 10 to 30), so objectsIn takes objects that
        // intersect the area; the line's backwards rect also counts, and results come in list
        // order.
        QCOMPARE(doc.objectsIn(3, QRectF(0, 0, 12, 3)), (QList<ObjectRef>{box, line}));
    }

    // Copies get names of their own and, pasted over their originals, are shifted by a grid
    // step so that both stay visible.
    void copyAndPaste()
    {
        DesignerDocument doc;
        doc.setTemplate(plain());
        const ObjectRef a = doc.addObject(0, ObjectKind::Text, QRectF(10, 2, 40, 6));
        // Grid 2 sets the offset of a copy that is pasted over its original.
        doc.setGridSize(2);
        doc.copy();
        QVERIFY(doc.canPaste());
        // Pasting into the source band gives a new name and shifts the copy by one grid step: (10,
        // 2) becomes (12, 4). The copy is then selected.
        QVERIFY(doc.paste(0));
        QCOMPARE(doc.selection(), (QList<ObjectRef>{{0, 1}}));
        QCOMPARE(doc.object({0, 1})->name, QStringLiteral("Text2"));
        QCOMPARE(rectOf(doc, {0, 1}), QRectF(12, 4, 40, 6));
        // In a band with no original there is nothing to overlap, so the position is kept.
        QVERIFY(doc.paste(2));
        QCOMPARE(rectOf(doc, {2, 0}), QRectF(10, 2, 40, 6));
        doc.select({a});
        // Cutting the original leaves the copy, which moves to index 0.
        QVERIFY(doc.cut());
        QCOMPARE(doc.band(0).objects.size(), 1);
        QCOMPARE(doc.object({0, 0})->name, QStringLiteral("Text2"));
    }

    void findAndReplace()
    {
        DesignerDocument doc;
        doc.setTemplate(plain());
        doc.addObject(0, ObjectKind::Text);
        doc.setObjectProperty({0, 0}, QStringLiteral("text"), QStringLiteral("[报价列表.\"QuoMoney\"]"));
        doc.addObject(1, ObjectKind::Text);
        doc.setObjectProperty({1, 0}, QStringLiteral("text"), QStringLiteral("合计 [SUM(报价列表.\"QuoMoney\", Rows)]"));
        doc.addObject(1, ObjectKind::Rect);
        // The search ignores case and counts only objects whose text matches; the rectangle is
        // skipped, and the matches become the selection.
        QCOMPARE(doc.findText(QStringLiteral("quomoney")), 2);
        QCOMPARE(doc.selection(), (QList<ObjectRef>{{0, 0}, {1, 0}}));
        const int before = doc.undoStack()->count();
        // Both replacements are one undoable step.
        QCOMPARE(doc.replaceText(QStringLiteral("QuoMoney"), QStringLiteral("QuoTotal")), 2);
        QCOMPARE(doc.undoStack()->count(), before + 1);
        QCOMPARE(doc.object({1, 0})->text, QStringLiteral("合计 [SUM(报价列表.\"QuoTotal\", Rows)]"));
        // With no match, the count is 0 and no step is pushed.
        QCOMPARE(doc.replaceText(QStringLiteral("nowhere"), QStringLiteral("x")), 0);
        QCOMPARE(doc.undoStack()->count(), before + 1);
    }

    // readBack is what objectProperty returns once the value is set; it differs from value where
    // the document converts, as in the rows for text numbers, text flags and the frame letters.
    void objectPropertiesSurviveSaveAndOpen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("readBack");
        const int text = int(ObjectKind::Text);
        QTest::newRow("name") << text << "name" << QVariant("Total") << QVariant("Total");
        QTest::newRow("x") << text << "x" << QVariant(12.5) << QVariant(12.5);
        // The string "33.25" is read as the number 33.25.
        QTest::newRow("width as text") << text << "width" << QVariant("33.25") << QVariant(33.25);
        QTest::newRow("text") << text << "text" << QVariant("合计：[SUM(报价列表.\"QuoMoney\")]")
                              << QVariant("合计：[SUM(报价列表.\"QuoMoney\")]");
        QTest::newRow("format") << text << "format" << QVariant("#,##0.00") << QVariant("#,##0.00");
        QTest::newRow("font") << text << "font" << QVariant("Noto Sans CJK SC") << QVariant("Noto Sans CJK SC");
        QTest::newRow("font size") << text << "fontSize" << QVariant(14.5) << QVariant(14.5);
        QTest::newRow("bold") << text << "bold" << QVariant(true) << QVariant(true);
        // The string "true" becomes the boolean true.
        QTest::newRow("italic as text") << text << "italic" << QVariant("true") << QVariant(true);
        QTest::newRow("underline") << text << "underline" << QVariant(true) << QVariant(true);
        QTest::newRow("colour") << text << "color" << QVariant("#ff0000") << QVariant("#ff0000");
        QTest::newRow("centred") << text << "hAlign" << QVariant("center") << QVariant("center");
        QTest::newRow("at the bottom") << text << "vAlign" << QVariant("bottom") << QVariant("bottom");
        QTest::newRow("no wrap") << text << "wordWrap" << QVariant(false) << QVariant(false);
        QTest::newRow("can grow") << text << "canGrow" << QVariant(true) << QVariant(true);
        QTest::newRow("frame") << text << "frame" << QVariant("lb") << QVariant("lb");
        // A frame on all four sides, given in capital letters, reads back as "all".
        QTest::newRow("frame all") << text << "frame" << QVariant("LTRB") << QVariant("all");
        QTest::newRow("pen width") << text << "penWidth" << QVariant(0.5) << QVariant(0.5);
        QTest::newRow("fill") << text << "fill" << QVariant("#eeeeee") << QVariant("#eeeeee");
        QTest::newRow("line style") << int(ObjectKind::Line) << "penStyle" << QVariant("dash") << QVariant("dash");
        QTest::newRow("line colour") << int(ObjectKind::Line) << "penColor" << QVariant("#0000ff") << QVariant("#0000ff");
        QTest::newRow("rectangle without frame") << int(ObjectKind::Rect) << "frame" << QVariant("none") << QVariant("none");
        QTest::newRow("picture field") << int(ObjectKind::Picture) << "data" << QVariant("商品明细表.\"GoodsPic\"")
                                       << QVariant("商品明细表.\"GoodsPic\"");
        QTest::newRow("picture stretched") << int(ObjectKind::Picture) << "keepAspect" << QVariant(false) << QVariant(false);
        QTest::newRow("symbology") << int(ObjectKind::Barcode) << "symbology" << QVariant("QRCode") << QVariant("QRCode");
        QTest::newRow("bars only") << int(ObjectKind::Barcode) << "showText" << QVariant(false) << QVariant(false);
    }
    void objectPropertiesSurviveSaveAndOpen()
    {
        QFETCH(int, kind);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QVariant, readBack);
        QTemporaryDir dir;
        // The file lives in a temporary folder that is removed when dir goes out of scope.
        const QString path = dir.filePath(QStringLiteral("t.lrx"));
        DesignerDocument doc;
        doc.setTemplate(plain());
        // The object is placed in band 1; the same reference finds it in the reopened document, as
        // the file keeps the order.
        const ObjectRef ref = doc.addObject(1, ObjectKind(kind), QRectF(5, 1, 30, 6));
        QVERIFY(doc.setObjectProperty(ref, property, value));
        QCOMPARE(doc.objectProperty(ref, property), readBack);
        // The same value again changes nothing and adds no step.
        const int steps = doc.undoStack()->count();
        // Setting the value it already has returns false and pushes no step.
        QVERIFY(!doc.setObjectProperty(ref, property, value));
        QCOMPARE(doc.undoStack()->count(), steps);
        doc.saveFile(path);
        // Saving to a file marks the document unmodified.
        QVERIFY(!doc.isModified());

        DesignerDocument reopened;
        reopened.openFile(path);
        QCOMPARE(reopened.objectProperty(ref, property), readBack);
        // Beyond the one property, the whole template must come back equal.
        QCOMPARE(reopened.reportTemplate(), doc.reportTemplate());
    }

    void refusedValuesChangeNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        const int text = int(ObjectKind::Text);
        QTest::newRow("empty name") << text << "name" << QVariant("  ");
        QTest::newRow("name taken") << text << "name" << QVariant("TEXT1");
        QTest::newRow("not a number") << text << "x" << QVariant("abc");
        QTest::newRow("infinite") << text << "y" << QVariant(qInf());
        QTest::newRow("negative width") << text << "width" << QVariant(-3);
        QTest::newRow("font size 0") << text << "fontSize" << QVariant(0);
        QTest::newRow("no such colour") << text << "color" << QVariant("#zzzzzz");
        // An empty colour is refused for a text object.
        QTest::newRow("no colour for text") << text << "color" << QVariant("");
        QTest::newRow("unknown alignment") << text << "hAlign" << QVariant("justify");
        QTest::newRow("frame letters") << text << "frame" << QVariant("lx");
        QTest::newRow("not a flag") << text << "bold" << QVariant("maybe");
        // A property of barcodes is refused on a text object.
        QTest::newRow("no such property") << text << "symbology" << QVariant("QRCode");
        QTest::newRow("unknown symbology") << int(ObjectKind::Barcode) << "symbology" << QVariant("Code11");
    }
    void refusedValuesChangeNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        DesignerDocument doc;
        doc.setTemplate(plain());
        // This first object holds the name Text1 for the "name taken" row; the object under test
        // is the second.
        doc.addObject(1, ObjectKind::Text);
        const ObjectRef ref = doc.addObject(1, ObjectKind(kind));
        // A refusal must leave both the template and the undo stack untouched.
        const QByteArray before = doc.reportTemplate().toXml();
        const int steps = doc.undoStack()->count();
        QVERIFY(!doc.setObjectProperty(ref, property, value));
        QCOMPARE(doc.reportTemplate().toXml(), before);
        QCOMPARE(doc.undoStack()->count(), steps);
    }

    // Band and page properties go the same way; a page on which nothing fits is refused.
    void bandAndPagePropertiesSurviveSaveAndOpen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.lrx"));
        DesignerDocument doc;
        doc.setTemplate(plain());
        // A group header goes before Rows (index 1), and a detail after it (index 3).
        const int group = doc.addBand(BandType::GroupHeader);
        const int detail = doc.addBand(BandType::DetailData);
        QCOMPARE(bandNames(doc), (QStringList{"Header", "GroupHeader1", "Rows", "DetailData1", "Footer"}));
        QVERIFY(doc.setBandProperty(detail, QStringLiteral("dataset"), QStringLiteral("报价项目")));
        QVERIFY(doc.setBandProperty(detail, QStringLiteral("masterKey"), QStringLiteral("QuoID")));
        QVERIFY(doc.setBandProperty(detail, QStringLiteral("detailKey"), QStringLiteral("BillQuoID")));
        QVERIFY(doc.setBandProperty(detail, QStringLiteral("startNewPage"), true));
        QVERIFY(doc.setBandProperty(detail, QStringLiteral("masterBand"), QStringLiteral("Items")));
        QVERIFY(doc.setBandProperty(group, QStringLiteral("condition"), QStringLiteral("报价列表.\"QuoClient\"")));
        QVERIFY(doc.setBandProperty(group, QStringLiteral("repeatOnEveryPage"), true));
        QVERIFY(doc.setBandProperty(0, QStringLiteral("printOnFirstPage"), false));
        QVERIFY(doc.setBandProperty(0, QStringLiteral("name"), QStringLiteral("Top")));
        // Rows already exists, and the check of the name ignores case.
        QVERIFY(!doc.setBandProperty(0, QStringLiteral("name"), QStringLiteral("rows")));
        // A height of 0.5 is refused.
        QVERIFY(!doc.setBandProperty(0, QStringLiteral("height"), 0.5));
        // Only data bands take a dataset.
        QVERIFY(!doc.setBandProperty(0, QStringLiteral("dataset"), QStringLiteral("报价列表"))); // not a data band

        QVERIFY(doc.setPageProperty(QStringLiteral("paper"), QStringLiteral("A5")));
        QVERIFY(doc.setPageProperty(QStringLiteral("landscape"), true));
        QVERIFY(doc.setPageProperty(QStringLiteral("marginLeft"), 20));
        // Three label columns; a fractional count is refused further down.
        QVERIFY(doc.setPageProperty(QStringLiteral("columns"), 3));
        QVERIFY(doc.setPageProperty(QStringLiteral("columnGap"), 2.5));
        QVERIFY(doc.setPageProperty(QStringLiteral("name"), QStringLiteral("标签")));
        QVERIFY(!doc.setPageProperty(QStringLiteral("paper"), QStringLiteral("A9")));
        QVERIFY(!doc.setPageProperty(QStringLiteral("columns"), 2.5));
        // A5 landscape is 210 across, so left 20 plus right 200 leaves no width.
        QVERIFY(!doc.setPageProperty(QStringLiteral("marginRight"), 200)); // nothing left between the margins
        // Objects of a data band are laid out in one cell of the label grid, the others across.
        QCOMPARE(doc.areaSize(2).width(), doc.reportTemplate().page.cellWidth());
        // 210 across less the left margin of 20 and the right one of 10 gives 180.
        QCOMPARE(doc.areaSize(0).width(), 180.0); // 210 across (A5 landscape) less the margins
        doc.saveFile(path);

        DesignerDocument reopened;
        reopened.openFile(path);
        QCOMPARE(reopened.reportTemplate(), doc.reportTemplate());
        QCOMPARE(reopened.bandProperty(detail, QStringLiteral("detailKey")), QVariant(QStringLiteral("BillQuoID")));
        QCOMPARE(reopened.bandProperty(detail, QStringLiteral("masterBand")), QVariant(QStringLiteral("Items")));
        QCOMPARE(reopened.bandProperty(group, QStringLiteral("condition")), QVariant(QStringLiteral("报价列表.\"QuoClient\"")));
        QCOMPARE(reopened.pageProperty(QStringLiteral("landscape")), QVariant(true));
        QCOMPARE(reopened.pageProperty(QStringLiteral("columns")), QVariant(3));
        QCOMPARE(reopened.reportTemplate().name, QStringLiteral("标签"));
    }

    // Save goes to the store (a print-menu entry) when there is one, else to the file; a file
    // that is not a template is refused on opening and the document stays as it was.
    void savesToTheStoreOrTheFile()
    {
        QTemporaryDir dir;
        DesignerDocument doc;
        doc.newReport();
        // A new report has neither a store nor a file path, so save returns false.
        QVERIFY(!doc.save()); // neither a store nor a file yet
        QByteArray stored;
        // With a store set, save hands the template's XML to this writer instead of writing a
        // file.
        doc.setStore([&stored](const QByteArray& xml) { stored = xml; }, QStringLiteral("报价单 - 报价单"));
        doc.addObject(0, ObjectKind::Text);
        QVERIFY(doc.isModified());
        QVERIFY(doc.save());
        QCOMPARE(stored, doc.reportTemplate().toXml());
        QVERIFY(!doc.isModified());

        // A writer that throws makes save throw the same ReportError, and the document stays
        // modified.
        doc.setStore([](const QByteArray&) { throw ReportError(QStringLiteral("写不进去")); }, QStringLiteral("x"));
        doc.addObject(0, ObjectKind::Text);
        QVERIFY_THROWS_EXCEPTION(ReportError, doc.save());
        QVERIFY(doc.isModified()); // still to be saved

        QFile junk(dir.filePath(QStringLiteral("junk.lrx")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a template");
        junk.close();
        const QByteArray before = doc.reportTemplate().toXml();
        // Opening a file that does not parse throws and leaves the current template unchanged.
        QVERIFY_THROWS_EXCEPTION(ReportError, doc.openFile(junk.fileName()));
        QCOMPARE(doc.reportTemplate().toXml(), before);
    }

    // position is the 0-based index of the first bad character, or -1 when the input is fine;
    // reason is text the reason must contain.
    void expressionCheckNamesThePosition_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fine") << false << "FloatToCnMoney(报价列表.\"QuoMoney\") + '元'" << -1 << "";
        // Index 4 is the '*' that has no left operand.
        QTest::newRow("operator without operand") << false << "1 + * 2" << 4 << "";
        // The input is 23 characters long, so the fault is reported at the end of the input.
        QTest::newRow("unclosed call") << false << "IIF(Page# > 1, 'a', 'b'" << 23 << "";
        QTest::newRow("unknown function") << false << "1 + NoSuch(2)" << 4 << "NoSuch";
        QTest::newRow("wrong argument count") << false << "DateToCnYear(Date, 1)" << 0 << "DateToCnYear";
        QTest::newRow("unknown dataset") << false << "客户.\"Name\" + ''" << 0 << "客户";
        // The position is the start of the dataset reference at index 4, while the reason names
        // the field.
        QTest::newRow("unknown field") << false << "1 + 报价列表.\"NoField\"" << 4 << "NoField";
        QTest::newRow("empty") << false << "  " << 0 << "";
        QTest::newRow("text fine") << true << "金额：[FloatToCnMoney(报价列表.\"QuoMoney\")] 元" << -1 << "";
        // In a text the position counts from the start of the whole text: index 21 is the ']' that
        // follows '+'.
        QTest::newRow("fault inside a text") << true << "金额：[报价列表.\"QuoMoney\" +]" << 21 << "";
        // Index 2 is the '[' that is never closed, and the reason names the missing ']'.
        QTest::newRow("unclosed bracket") << true << "页 [Page# 共" << 2 << "]";
        // Index 4 starts the reference; the catalogue knows only QuoACode and QuoMoney, so QuoCode
        // is unknown.
        QTest::newRow("field in a text") << true << "编号 [报价列表.\"QuoCode\"]" << 4 << "QuoCode";
    }
    void expressionCheckNamesThePosition()
    {
        QFETCH(bool, text);
        QFETCH(QString, input);
        QFETCH(int, position);
        QFETCH(QString, reason);
        ExpressionCatalog catalog;
        catalog.setDatasets({{QStringLiteral("报价列表"), {QStringLiteral("QuoACode"), QStringLiteral("QuoMoney")}}});
        const ExpressionCheck c = text ? catalog.checkText(input) : catalog.checkExpression(input);
        // A check is ok exactly when the row expects no position.
        QCOMPARE(c.ok, position < 0);
        QCOMPARE(c.position, position);
        if (!c.ok) {
            QVERIFY2(c.reason.contains(reason), qPrintable(c.reason));
            // The message gives the character counted from 1, so position 4 is reported as the
            // fifth.
            QVERIFY2(c.message.contains(QStringLiteral("第 %1 个字符").arg(position + 1)), qPrintable(c.message));
        }
    }

    void printIdOfATemplate_data()
    {
        QTest::addColumn<QStringList>("datasets");
        QTest::addColumn<int>("printId");
        QTest::newRow("quote") << QStringList{"报价列表", "报价项目", "报价项目构件"} << 5;
        QTest::newRow("car use") << QStringList{"用车登记表"} << 1;
        QTest::newRow("contract items") << QStringList{"合同列表", "合同项目"} << 17;
        // A dataset that is not known, or no dataset at all, gives -1.
        QTest::newRow("nobody's") << QStringList{"别的表"} << -1;
        QTest::newRow("none") << QStringList{} << -1;
    }
    void printIdOfATemplate()
    {
        QFETCH(QStringList, datasets);
        QFETCH(int, printId);
        ReportTemplate t;
        for (const QString& name : datasets) {
            // Only the datasets of the bands matter here; the bands keep their default names.
            Band b = Band::defaults(BandType::DetailData);
            b.dataset = name;
            t.bands << b;
        }
        QCOMPARE(printIdForTemplate(t), printId);
    }

    // The catalogue lists the four word functions in their category with their descriptions;
    // without datasets, names of datasets cannot be checked and pass.
    void catalogueListsTheWordFunctions()
    {
        const ExpressionCatalog catalog;
        QVERIFY(catalog.categories().contains(QString::fromUtf16(kCnWordsCategory)));
        QStringList names;
        for (const ReportFunction* f : catalog.functionsIn(QString::fromUtf16(kCnWordsCategory))) {
            names << f->name;
            QVERIFY(!f->description.isEmpty());
            QVERIFY(f->declaration.startsWith(QStringLiteral("function ")));
        }
        QCOMPARE(names, (QStringList{"FloatToCnMoney", "DateToCnYear", "DateToCnMonth", "DateToCnDate"}));
        QVERIFY(catalog.checkExpression(QStringLiteral("任何表.\"任何字段\"")).ok);
        // fieldReference joins a dataset name and a quoted field name with a dot, in the form the
        // expressions use.
        QCOMPARE(ExpressionCatalog::fieldReference(QStringLiteral("报价列表"), QStringLiteral("QuoMoney")),
            QStringLiteral("报价列表.\"QuoMoney\""));
    }
};

// A test run without a GUI application, since nothing is drawn.
QTEST_GUILESS_MAIN(TestDesignerDocument)
#include "tst_designerdocument.moc"
