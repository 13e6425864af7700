// The designer's page under the mouse and the keys: an object dragged, resized by its handle,
// caught by a rubber band, placed from the toolbox; a band made taller by its edge; arrow keys
// nudging and growing; and the property panel refusing a text whose expression is wrong.

#include "reports/designer/ui/DesignerCanvas.h"
#include "reports/designer/ui/DesignerWidget.h"
#include "reports/designer/ui/PropertyPanel.h"

#include "tests/support/ScriptedMessages.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace lumeno::reports;
using lumeno::test::ScriptedMessages;

namespace {

// Band 0 is a 20 mm page header and band 1 an 8 mm master data band; the tests address both by
// these indexes and rely on these heights.
ReportTemplate plain()
{
    ReportTemplate t;
    Band header = Band::defaults(BandType::PageHeader);
    header.name = QStringLiteral("Header");
    header.height = 20;
    Band rows = Band::defaults(BandType::MasterData);
    rows.name = QStringLiteral("Rows");
    rows.height = 8;
    t.bands << header << rows;
    return t;
}

// Members are built in declaration order, so messages exists before the widget that takes it, and
// doc and canvas are taken from the widget after it is built.
struct Page {
    ScriptedMessages messages;
    DesignerWidget widget{messages};
    DesignerDocument& doc = widget.document();
    DesignerCanvas* canvas = widget.canvas();

    Page()
    {
        doc.setTemplate(plain());
        widget.resize(1200, 900);
        widget.show();
        canvas->setZoom(2.0);
        // At zoom 2 the view is centred on band 0's body, so the points the tests compute fall
        // inside the viewport.
        canvas->centerOn(canvas->bandBodyRect(0).center());
    }
    // A point in band `band` (mm from its top-left) on the viewport.
    QPoint at(int band, QPointF mm) const { return canvas->mapFromScene(canvas->bandBodyRect(band).topLeft() + mm); }
    // The move to the midpoint gives the canvas a motion event before the final position. When
    // from equals to, this is a plain click.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(canvas->viewport(), Qt::LeftButton, modifiers, from);
        QTest::mouseMove(canvas->viewport(), (from + to) / 2);
        QTest::mouseMove(canvas->viewport(), to);
        QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, modifiers, to);
    }
};

// Maps a distance in scene units, not a position, to viewport pixels by subtracting where the
// origin maps, so the result does not depend on scrolling.
QPoint offset(const DesignerCanvas* canvas, QPointF mm)
{
    return canvas->mapFromScene(mm) - canvas->mapFromScene(QPointF(0, 0));
}

} // namespace

class TestDesignerCanvas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dragMovesAndTheHandleResizes()
    {
        Page p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.widget));
        const ObjectRef a = p.doc.addObject(0, ObjectKind::Text, QRectF(10, 5, 30, 6));
        p.doc.clearSelection();
        // The grab point (25, 8) lies inside the object (10–40, 5–11), which is not selected, so
        // the drag both selects it and moves it. Moving by (10.3, 2.2) gives (20.3, 7.2), which
        // snaps to (20, 7).
        const QPoint grab = p.at(0, QPointF(25, 8));
        p.drag(grab, grab + offset(p.canvas, QPointF(10.3, 2.2)));
        QCOMPARE(p.doc.selection(), QList<ObjectRef>{a});
        QCOMPARE(p.doc.object(a)->rect, QRectF(20, 7, 30, 6)); // snapped to the 1 mm grid

        // The bottom-right handle of the one selected object.
        const QPoint corner = p.at(0, QPointF(50, 13));
        p.drag(corner, corner + offset(p.canvas, QPointF(5, 1)));
        QCOMPARE(p.doc.object(a)->rect, QRectF(20, 7, 35, 7));

        // A click without moving leaves it where it is.
        const QPoint inside = p.at(0, QPointF(30, 10));
        p.drag(inside, inside);
        QCOMPARE(p.doc.object(a)->rect, QRectF(20, 7, 35, 7));
        // Three undo entries: the add, the move and the resize. The motionless click adds none.
        QCOMPARE(p.doc.undoStack()->count(), 3);
    }

    void rubberBandAndBandEdge()
    {
        Page p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.widget));
        const ObjectRef a = p.doc.addObject(1, ObjectKind::Text, QRectF(10, 2, 20, 5));
        p.doc.addObject(1, ObjectKind::Text, QRectF(50, 2, 20, 5));
        p.doc.clearSelection();
        // The band runs from (5, 1) to (40, 7). It wholly encloses the first object (10–30, 2–7)
        // but not the second, which starts at x 50.
        p.drag(p.at(1, QPointF(5, 1)), p.at(1, QPointF(40, 7)));
        QCOMPARE(p.doc.selection(), QList<ObjectRef>{a});

        // The band's bottom edge dragged down makes it taller.
        const QPoint edge = p.at(0, QPointF(150, 20));
        p.drag(edge, edge + offset(p.canvas, QPointF(0, 5)));
        QCOMPARE(p.doc.band(0).height, 25.0);
    }

    void placesFromTheToolbox()
    {
        Page p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.widget));
        p.widget.action(QStringLiteral("actToolRect"))->trigger();
        QCOMPARE(p.canvas->tool(), DesignerCanvas::Tool::Rect);
        // Dragging from (80, 2) to (110, 6) gives a 30 by 4 rectangle. The tool then falls back to
        // Select and its toolbar action becomes checked.
        p.drag(p.at(1, QPointF(80, 2)), p.at(1, QPointF(110, 6)));
        QCOMPARE(p.doc.band(1).objects.size(), 1);
        QCOMPARE(p.doc.band(1).objects[0].kind, ObjectKind::Rect);
        QCOMPARE(p.doc.band(1).objects[0].rect, QRectF(80, 2, 30, 4));
        QCOMPARE(p.canvas->tool(), DesignerCanvas::Tool::Select);
        QVERIFY(p.widget.action(QStringLiteral("actToolSelect"))->isChecked());
    }

    void arrowKeysNudgeAndGrow()
    {
        Page p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.widget));
        const ObjectRef a = p.doc.addObject(0, ObjectKind::Text, QRectF(10, 5, 30, 6));
        // No click is made, so the keys act on the object only because addObject left it selected.
        // Each plain arrow moves it 1 mm (10 to 12), Ctrl+Up moves it 0.1 mm (5 to 4.9),
        // Shift+Down adds 1 mm of height (6 to 7), and Delete removes it.
        p.canvas->setFocus();
        QTest::keyClick(p.canvas, Qt::Key_Right);
        QTest::keyClick(p.canvas, Qt::Key_Right);
        QTest::keyClick(p.canvas, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(p.doc.object(a)->rect, QRectF(12, 4.9, 30, 6));
        QTest::keyClick(p.canvas, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(p.doc.object(a)->rect, QRectF(12, 4.9, 30, 7));
        QTest::keyClick(p.canvas, Qt::Key_Delete);
        QVERIFY(p.doc.band(0).objects.isEmpty());
    }

    // A double click opens the object's text for editing; the panel checks what is typed.
    void panelChecksExpressions()
    {
        Page p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.widget));
        const ObjectRef a = p.doc.addObject(0, ObjectKind::Text, QRectF(10, 5, 30, 6));
        QSignalSpy edit(p.canvas, &DesignerCanvas::editRequested);
        QString editorTitle;
        // Queued before the double click, this runs inside the event loop of the modal editor the
        // double click opens. It records the editor's title and closes it; without it, mouseDClick
        // would not return.
        QTimer::singleShot(0, [&editorTitle] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                editorTitle = dialog->windowTitle();
                dialog->close();
            }
        });
        QTest::mouseDClick(p.canvas->viewport(), Qt::LeftButton, {}, p.at(0, QPointF(20, 8)));
        QCOMPARE(edit.size(), 1);
        QCOMPARE(edit[0][0].value<ObjectRef>(), a);
        QCOMPARE(editorTitle, QStringLiteral("表达式编辑器"));

        // Rebuilding makes the panel show the selected object, which is why its subject reads
        // "object".
        p.widget.properties()->rebuild();
        QCOMPARE(p.widget.properties()->subject(), QStringLiteral("object"));
        // The malformed expression is refused with exactly one message, which must name the
        // expected character position, and the text keeps its default "Text1". The corrected
        // expression below is accepted and stored as typed.
        QVERIFY(!p.widget.properties()->commit(QStringLiteral("text"), QStringLiteral("共 [TotalPages# +] 页")));
        QCOMPARE(p.messages.shown().size(), 1);
        QVERIFY2(p.messages.lastText().contains(QStringLiteral("第 17 个字符")), qPrintable(p.messages.lastText()));
        QCOMPARE(p.doc.object(a)->text, QStringLiteral("Text1"));
        QVERIFY(p.widget.properties()->commit(QStringLiteral("text"), QStringLiteral("共 [TotalPages#] 页")));
        QCOMPARE(p.doc.object(a)->text, QStringLiteral("共 [TotalPages#] 页"));
    }
};

QTEST_MAIN(TestDesignerCanvas)
#include "tst_designercanvas.moc"
