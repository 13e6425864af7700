#pragma once
// The template being designed: its page, bands and objects, the selection, the snap grid and
// every change as an undoable snapshot. The designer's widgets only show it and forward what
// the user does; everything a user can do to a layout is done here.

#include "reports/engine/ReportTemplate.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QVariant>

#include <functional>

class QUndoStack;

namespace lumeno::reports {

// An object of the template: on band `band` (-1: the page objects) at `index` in its list.
struct ObjectRef {
    int band = -1;
    int index = -1;
    bool operator==(const ObjectRef&) const = default;
    auto operator<=>(const ObjectRef&) const = default;
};

enum class AlignMode { Left, Right, Top, Bottom, HorizontalCenter, VerticalCenter };
enum class SizeMode { Width, Height, Both };

// One editable property of an object, a band or the page, as the property panel lists it.
struct PropertySpec {
    enum class Type { Text, Expression, TextWithExpressions, Number, Bool, Choice, Color, Font };
    QString name; // the template's attribute name
    QString caption;
    Type type = Type::Text;
    QStringList choices; // Choice: the values offered
    double minimum = -10000;
    double maximum = 10000;
};

class DesignerDocument : public QObject {
    Q_OBJECT
public:
    static constexpr double kEdgeSnap = 1.0; // mm: a moved edge this close to a band edge sticks to it
    static constexpr double kMinBandHeight = 1.0;

    explicit DesignerDocument(QObject* parent = nullptr);
    ~DesignerDocument() override;

    const ReportTemplate& reportTemplate() const { return m_template; }
    // A new or opened template: the selection and the undo history start afresh.
    void setTemplate(const ReportTemplate& reportTemplate);
    QUndoStack* undoStack() const { return m_undo; }
    bool isModified() const;
    void setUnmodified();

    // --- files and the store ------------------------------------------------------------
    // A blank A4 template with a page header, a data band and a page footer.
    void newReport();
    // Throws ReportError when the file is not a template.
    void openFile(const QString& path);
    // Throws ReportError when the file cannot be written.
    void saveFile(const QString& path);
    QString filePath() const { return m_path; }
    // Where Save writes when the template came from the database (a print-menu entry) rather
    // than from a file; the handler throws ReportError or DbError when it cannot write.
    using StoreHandler = std::function<void(const QByteArray& xml)>;
    void setStore(StoreHandler handler, const QString& description);
    bool hasStore() const { return bool(m_store); }
    QString storeDescription() const { return m_storeDescription; }
    // Writes to the store when there is one, otherwise to the file; false when neither exists.
    bool save();

    // --- snapping --------------------------------------------------------------------------
    double gridSize() const { return m_grid; }
    void setGridSize(double mm);
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    double snap(double mm) const;
    // The width and height objects of a band (or of the page, band -1) are laid out in.
    QSizeF areaSize(int band) const;

    // --- bands ----------------------------------------------------------------------------
    int bandCount() const { return int(m_template.bands.size()); }
    const Band& band(int band) const { return m_template.bands.at(band); }
    // Inserts at `at`, or (-1) where a band of that type belongs among the others; returns its index.
    int addBand(BandType type, int at = -1);
    bool removeBand(int band);
    bool moveBand(int band, int delta);
    bool setBandHeight(int band, double height);
    int currentBand() const { return m_currentBand; }
    void setCurrentBand(int band);

    // --- objects --------------------------------------------------------------------------
    const ReportObject* object(ObjectRef ref) const;
    QList<ObjectRef> allObjects() const;
    // Adds an object of the kind's default size (or `rect` when it is not empty), snapped,
    // with a name of its own, and selects it.
    ObjectRef addObject(int band, ObjectKind kind, const QRectF& rect = {});
    // The objects of a band whose rectangles meet `area` (band coordinates).
    QList<ObjectRef> objectsIn(int band, const QRectF& area) const;

    // --- selection ------------------------------------------------------------------------
    const QList<ObjectRef>& selection() const { return m_selection; }
    void select(const QList<ObjectRef>& refs);
    void addToSelection(ObjectRef ref);
    void toggleSelection(ObjectRef ref);
    void clearSelection();
    void selectAll(); // the objects of the current band, or of every band when none is current
    bool isSelected(ObjectRef ref) const { return m_selection.contains(ref); }

    // --- editing the selection --------------------------------------------------------------
    // Moves by `delta`: the first selected object lands on the grid (and on a band edge near
    // it), the others keep their distance to it.
    bool moveSelection(QPointF delta);
    // Moves by exactly `delta`, without snapping (the arrow keys).
    bool nudgeSelection(double dx, double dy);
    // Makes every selected object larger by dw, dh (Shift with the arrow keys).
    bool growSelection(double dw, double dh);
    // Gives one object a new rectangle; the edges that moved are snapped.
    bool resizeObject(ObjectRef ref, const QRectF& rect);
    // Lines up the selection with its first object.
    bool align(AlignMode mode);
    bool sameSize(SizeMode mode);
    bool bringToFront();
    bool sendToBack();
    bool cut();
    void copy();
    bool canPaste() const;
    // Into `band` (-1: the current band, else the copied objects' own band when it exists).
    bool paste(int band = -1);
    bool deleteSelection();
    // Text and barcode objects whose text contains `text`, selected; how many there are.
    int findText(const QString& text);
    // Replaces `text` in every text and barcode object in one step; how many objects changed.
    int replaceText(const QString& text, const QString& replacement);

    // --- properties -------------------------------------------------------------------------
    static QList<PropertySpec> objectProperties(ObjectKind kind);
    static QList<PropertySpec> bandProperties(BandType type);
    static QList<PropertySpec> pageProperties();
    QVariant objectProperty(ObjectRef ref, const QString& name) const;
    // Throws nothing; false when the value does not fit the property or changes nothing.
    bool setObjectProperty(ObjectRef ref, const QString& name, const QVariant& value);
    // The same value for every selected object that has the property, in one step.
    bool setSelectionProperty(const QString& name, const QVariant& value);
    QVariant bandProperty(int band, const QString& name) const;
    bool setBandProperty(int band, const QString& name, const QVariant& value);
    QVariant pageProperty(const QString& name) const;
    bool setPageProperty(const QString& name, const QVariant& value);
    bool setPage(const PageSetup& page);
    bool setReportName(const QString& name);

    static QString kindName(ObjectKind kind);
    static QString bandCaption(BandType type);

    // Restores a snapshot (the undo commands' way in).
    void restore(const ReportTemplate& reportTemplate, const QList<ObjectRef>& selection, int currentBand);

Q_SIGNALS:
    void changed(); // the template changed
    void selectionChanged();
    void modifiedChanged(bool modified);

private:
    using Change = std::function<bool(ReportTemplate& t, QList<ObjectRef>& selection)>;
    // Applies `change` to a copy and pushes the snapshot when it changed something; `mergeId`
    // lets repeated nudges of the same selection become one step.
    bool modify(const QString& text, const Change& change, int mergeId = -1);
    bool changedObject(ObjectRef ref, const QString& name, const QVariant& value, ReportObject* out) const;
    QString uniqueObjectName(const ReportTemplate& t, ObjectKind kind) const;
    QString uniqueBandName(const ReportTemplate& t, BandType type) const;
    QRectF snapRect(int band, const QRectF& rect, const QRectF& before) const;
    double snapEdge(double value, double limit) const;

    ReportTemplate m_template;
    QList<ObjectRef> m_selection;
    int m_currentBand = -1;
    QUndoStack* m_undo;
    QString m_path;
    StoreHandler m_store;
    QString m_storeDescription;
    double m_grid = 1.0;
    bool m_snap = true;
};

} // namespace lumeno::reports
