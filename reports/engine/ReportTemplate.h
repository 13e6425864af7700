#pragma once
// A report template: the page, the bands stacked on it and the objects on the bands and on the
// page, in millimetres; kept as versioned XML (attributes only, defaults left out).

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace lumeno::reports {

inline constexpr const char* kDefaultFontFamily = "WenQuanYi Micro Hei";
inline constexpr const char* kFallbackFontFamily = "Noto Sans CJK SC";

enum class BandType {
    ReportTitle,
    PageHeader,
    MasterHeader,
    MasterData,
    MasterFooter,
    DetailHeader,
    DetailData,
    DetailFooter,
    GroupHeader,
    GroupFooter,
    Summary,
    PageFooter,
    Overlay,
};

enum class ObjectKind { Text, Line, Rect, Picture, Barcode };

enum FrameSide { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct FontSpec {
    QString family = QString::fromLatin1(kDefaultFontFamily);
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect; // mm: from the band's top-left, or from the paper's corner for page objects

    // Text: literal text with [expressions]; Barcode: the data, also with [expressions].
    QString text;
    QString format; // display format of the expressions' values ("#,##0.00", "yyyy-MM-dd")
    FontSpec font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop; // one horizontal and one vertical flag
    bool wordWrap = true;
    bool canGrow = false; // the text may make its band taller

    // Frame of a text or a rectangle; the pen of a line.
    int frame = FrameNone; // FrameSide values; a rectangle defaults to all four
    double penWidth = 0.2; // mm
    QColor penColor = Qt::black;
    Qt::PenStyle penStyle = Qt::SolidLine;
    QColor fill; // invalid: no fill

    // Picture: a file (its path may hold [expressions]) or an expression giving image bytes
    // (a picture field).
    QString file;
    QString data;
    bool keepAspect = true;

    // Barcode: symbology by name (Code128, EAN13, QRCode, ...), and whether to print the text.
    QString symbology = QStringLiteral("Code128");
    bool showText = true;

    // A line goes from the rectangle's top-left to its bottom-right corner.
    static ReportObject defaults(ObjectKind kind);
    bool operator==(const ReportObject&) const = default;
};

struct Band {
    BandType type = BandType::MasterData;
    QString name;
    double height = 10; // mm
    QString dataset; // MasterData, DetailData: the dataset name the rows come from
    QString masterKey; // DetailData: a field of the master's dataset ...
    QString detailKey; // ... that this field of the detail dataset must equal
    // DetailData: the data band whose current row this detail follows and under each row of
    // which it prints (a detail of a detail, e.g. an item's components); empty: the master.
    QString masterBand;
    QString condition; // GroupHeader: a new group starts when this expression changes
    bool repeatOnEveryPage = false; // headers: printed again at the top of each further page
    bool startNewPage = false; // each band begins a page of its own
    // With startNewPage: page numbers and the page total count anew from each such band, so
    // that each document of a batch (a quote per master row) reads "page 1 of n" of its own.
    bool resetPageNumbers = false;
    bool printOnFirstPage = true; // PageHeader, PageFooter
    QList<ReportObject> objects;

    static Band defaults(BandType type);
    bool operator==(const Band&) const = default;
};

struct PageSetup {
    QString paper = QStringLiteral("A4"); // A3, A4, A5, B5, Letter, Legal, or Custom
    double width = 210; // mm, portrait; used for Custom paper
    double height = 297;
    bool landscape = false;
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;
    // Label grid: MasterData bands fill `columns` cells across before the next row.
    int columns = 1;
    double columnWidth = 0; // 0: the printable width shared evenly
    double columnGap = 0;
    double rowGap = 0;

    QSizeF paperSize() const; // mm, with the orientation applied
    QRectF printableRect() const; // mm, on the paper
    double cellWidth() const;
    bool operator==(const PageSetup&) const = default;
};

struct ReportTemplate {
    static constexpr int kVersion = 1;

    QString name;
    QString description;
    PageSetup page;
    QList<ReportObject> pageObjects; // printed on every page at fixed places on the paper
    QList<Band> bands; // in the order they are stacked

    bool operator==(const ReportTemplate&) const = default;

    const Band* band(const QString& name) const;

    // Throws ReportError naming what is wrong (not a template, a newer version, an unknown
    // element, a value that is not a number).
    static ReportTemplate fromXml(const QByteArray& xml);
    QByteArray toXml() const;
    static ReportTemplate load(const QString& path);
    void save(const QString& path) const;

    static QString fileSuffix() { return QStringLiteral("lrx"); }
};

QString bandTypeName(BandType type);
bool bandTypeFromName(const QString& name, BandType* type);
// The sides of a frame as the template writes them: "all", "none" or letters of "ltrb".
QString frameSidesName(int sides);
bool frameSidesFromName(const QString& name, int* sides);
bool isDataBand(BandType type);

} // namespace lumeno::reports
