#pragma once
// The designer's page: the paper in millimetres on a QGraphicsScene, bands stacked with a
// title strip and a height handle, the objects drawn as they will print, handles on the
// selection, a rubber band, placing objects from the toolbox, arrow-key nudges and zoom; and
// the rulers beside it. What the mouse and keys do ends in calls on the document.

#include "reports/designer/model/DesignerDocument.h"

#include <QGraphicsView>
#include <QWidget>

#include <optional>

class QGraphicsScene;

namespace lumeno::reports {

class PageItem;

class DesignerCanvas : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr double kTitleHeight = 5.0; // mm: the strip above each band with its name

    enum class Tool { Select, Text, Line, Rect, Picture, Barcode };

    explicit DesignerCanvas(DesignerDocument& document, QWidget* parent = nullptr);
    ~DesignerCanvas() override;

    DesignerDocument& document() const { return m_doc; }

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double pxPerMm() const; // screen pixels to the millimetre at zoom 1
    bool isGridVisible() const { return m_showGrid; }
    void setGridVisible(bool on);

    Tool tool() const { return m_tool; }
    void setTool(Tool tool);

    // Layout of the scene, in mm: the paper at the origin, bands stacked from the top margin.
    QRectF bandBodyRect(int band) const;
    QRectF bandTitleRect(int band) const;
    QRectF objectSceneRect(ObjectRef ref) const;
    QRectF paperRect() const;
    // What lies under a scene point.
    struct Hit {
        enum class Kind { None, Paper, Object, Handle, BandTitle, BandBody, BandHeight };
        Kind kind = Kind::None;
        ObjectRef object;
        int band = -1;
        int handle = -1; // 0..7 clockwise from the top-left
        QPointF local; // the point in the band's (or the paper's) coordinates
    };
    Hit hitTest(const QPointF& scenePos) const;

    // Painting state of a drag in progress (for the page item).
    struct Drag {
        enum class Kind { None, Move, Resize, BandHeight, Rubber, Place };
        Kind kind = Kind::None;
        QPointF start; // scene
        QPointF current; // scene
        ObjectRef object;
        int band = -1;
        int handle = -1;
        Qt::KeyboardModifiers modifiers;
        QPointF delta() const { return current - start; }
    };
    const Drag& drag() const { return m_drag; }
    // The rectangle (band coordinates) an object would get from dragging handle `handle` by `delta`.
    static QRectF resized(const QRectF& rect, int handle, QPointF delta);
    double handleSize() const; // mm: handles keep their size on screen

Q_SIGNALS:
    void zoomChanged(double zoom);
    void toolChanged(lumeno::reports::DesignerCanvas::Tool tool);
    void editRequested(lumeno::reports::ObjectRef ref); // a double click on an object
    void viewChanged(); // scrolled or zoomed: the rulers follow

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void relayout();
    void applyZoom();
    void updateCursor(const QPointF& scenePos);

    DesignerDocument& m_doc;
    QGraphicsScene* m_scene;
    PageItem* m_page;
    double m_zoom = 1.0;
    bool m_showGrid = true;
    Tool m_tool = Tool::Select;
    Drag m_drag;
};

// A ruler along the top or the left of the canvas, in millimetres from the paper's corner.
class DesignerRuler : public QWidget {
    Q_OBJECT
public:
    DesignerRuler(DesignerCanvas* canvas, Qt::Orientation orientation, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DesignerCanvas* m_canvas;
    Qt::Orientation m_orientation;
};

// Draws one template object in millimetres with its top-left at the painter's origin, as the
// designer shows it (expressions as written).
void paintDesignObject(QPainter& painter, const ReportObject& object);

} // namespace lumeno::reports
