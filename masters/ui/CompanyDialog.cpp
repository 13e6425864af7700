/*
 * Builds the company window: one tab with a grid of line edits, one per CompanyEditor field,
 * beside two LogoBox panels for the Chinese and English logos. Each edit the user types is passed
 * straight to the editor with setValue. Double clicks and the remove actions hand logo work to the
 * editor, and its changed signal repaints only the logos. The constructor opens the editor and
 * then fills the edits once from it; the OK button closes the dialog only when the editor's save
 * succeeds.
 */
#include "masters/ui/CompanyDialog.h"

#include "kernel/db/DbError.h"
#include "kernel/pictures/Picture.h"
#include "kernel/session/Messages.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumeno::masters {

LogoBox::LogoBox(const QString& removeCaption, QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(220, 110);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setToolTip(QStringLiteral("双击选择图片"));
    // The action is added to the label itself and ActionsContextMenu lists it on a right click, so
    // the box's menu holds just this one action; the dialog connects it.
    m_remove = new QAction(removeCaption, this);
    addAction(m_remove);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void LogoBox::showLogo(const QByteArray& bytes)
{
    // The bytes are kept so resizeEvent can scale the same picture again for the new size.
    m_bytes = bytes;
    paintLogo();
}

void LogoBox::paintLogo()
{
    const QImage image = pictures::fromData(m_bytes);
    // Empty or undecodable bytes clear the picture and show the hint text instead.
    if (image.isNull()) {
        setPixmap(QPixmap());
        setText(QStringLiteral("双击选择图片"));
        return;
    }
    // The picture is only scaled down, never up: in a box whose contents are 300×150 the room is
    // 292×142, so a 100×50 logo stays 100×50 while a 600×300 logo shrinks to 284×142, keeping its
    // aspect ratio.
    const QSize room = contentsRect().size() - QSize(8, 8);
    QImage shown = image;
    if (image.width() > room.width() || image.height() > room.height())
        shown = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(QPixmap::fromImage(shown));
}

void LogoBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}

void LogoBox::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Without bytes there is only the hint text, which needs no rescaling.
    if (!m_bytes.isEmpty())
        paintLogo();
}

CompanyDialog::CompanyDialog(windows::WindowContext context, db::RecordSet* published, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_editor(std::make_unique<CompanyEditor>(context.db, context.messages, published))
{
    setObjectName(QStringLiteral("frmCompany"));
    setWindowTitle(QStringLiteral("企业资料"));

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pcCompany"));
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("tsBase"));
    pages->addTab(page, QStringLiteral("基本信息"));

    auto* note = new QLabel(QStringLiteral("企业资料的内容可以在任何的报表设计中被引用"), page);
    note->setObjectName(QStringLiteral("lblNote"));
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);

    // Captions are looked up by column name, so a column missing from fields() gets an empty
    // label.
    QHash<QString, QString> captions;
    for (const CompanyEditor::Field& f : CompanyEditor::fields())
        captions.insert(f.column, f.caption);
    auto* form = new QGridLayout;
    // Each logical column takes two grid columns, label then edit; edit columns 1 and 3 share the
    // extra width 3 to 2.
    form->setColumnStretch(1, 3);
    form->setColumnStretch(3, 2);
    form->setHorizontalSpacing(8);
    auto makeEdit = [&](const char* column) {
        const QString name = QLatin1String(column);
        auto* label = new QLabel(captions.value(name), page);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("edt") + name);
        label->setBuddy(edit);
        m_edits.insert(name, edit);
        // textEdited fires for typing only, not for the setText calls in showRecord, so filling
        // the form writes nothing back into the editor.
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) { m_editor->setValue(name, text); });
        return std::pair{label, edit};
    };
    // Column `col` maps to grid columns col*2 and col*2+1; with span 2, as for the addresses, the
    // edit covers grid columns 1 to 3, the whole width right of the label.
    auto place = [&](const char* column, int row, int col, int span = 1) {
        const auto [label, edit] = makeEdit(column);
        form->addWidget(label, row, col * 2);
        form->addWidget(edit, row, col * 2 + 1, 1, span * 2 - 1);
    };
    // A name takes the row, with its short form beside it.
    auto placeName = [&](const char* column, const char* abridge, int row) {
        const auto [label, edit] = makeEdit(column);
        const auto [shortLabel, shortEdit] = makeEdit(abridge);
        shortEdit->setMaximumWidth(160);
        auto* line = new QHBoxLayout;
        line->addWidget(edit, 1);
        line->addSpacing(8);
        line->addWidget(shortLabel);
        line->addWidget(shortEdit);
        form->addWidget(label, row, 0);
        // The name, then the short form's label and edit, share one row layout spanning grid
        // columns 1 to 3.
        form->addLayout(line, row, 1, 1, 3);
    };
    // Chinese on the left, English on the right.
    placeName("CoCnName", "CoCnAbridge", 0);
    placeName("CoEnName", "CoEnAbridge", 1);
    place("CoCnCorporate", 2, 0);
    place("CoEnCorporate", 2, 1);
    place("CoCnContact", 3, 0);
    place("CoEnContact", 3, 1);
    place("CoCnPhone", 4, 0);
    place("CoEnPhone", 4, 1);
    place("CoCnAddress", 5, 0, 2);
    place("CoEnAddress", 6, 0, 2);
    place("CoZip", 7, 0);
    place("CoTel", 7, 1);
    place("CoFax", 8, 0);
    place("CoEmail", 8, 1);
    place("CoHomePage", 9, 0);
    place("CoTax", 9, 1);
    place("CoBankName", 10, 0);
    place("CoBankAccount", 10, 1);
    place("CoBankAddress", 11, 0);
    place("CoBankSWIFTCode", 11, 1);
    // In debug builds, checks that every editor field got exactly one edit from the calls above.
    Q_ASSERT(m_edits.size() == CompanyEditor::fields().size());

    auto* logos = new QVBoxLayout;
    for (CompanyEditor::Logo logo : {CompanyEditor::Logo::Chinese, CompanyEditor::Logo::English}) {
        const bool chinese = logo == CompanyEditor::Logo::Chinese;
        auto* group = new QGroupBox(chinese ? QStringLiteral("中文Logo") : QStringLiteral("英文Logo"), page);
        auto* box = new LogoBox(CompanyEditor::removeLogoCaption(logo), group);
        box->setObjectName(chinese ? QStringLiteral("imgCnLogo") : QStringLiteral("imgEnLogo"));
        box->removeAction()->setObjectName(chinese ? QStringLiteral("mniDelCnLogo") : QStringLiteral("mniDelEnLogo"));
        auto* inner = new QVBoxLayout(group);
        inner->addWidget(box);
        logos->addWidget(group, 1);
        // The key is the enum's int value, which showLogos turns back into a Logo.
        m_logos.insert(int(logo), box);
        connect(box, &LogoBox::doubleClicked, this, [this, logo] { m_editor->chooseLogo(logo); });
        connect(box->removeAction(), &QAction::triggered, this, [this, logo] { m_editor->removeLogo(logo); });
    }

    auto* body = new QHBoxLayout;
    body->addLayout(form, 3);
    body->addLayout(logos, 1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(note);
    pageLayout->addLayout(body, 1);

    m_ok = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-ok")), QStringLiteral("确定 &O"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_editor->save())
            accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);

    // Only logos are repainted on changed; the texts reach the editor while typing and are read
    // back only in showRecord.
    connect(m_editor.get(), &CompanyEditor::changed, this, &CompanyDialog::showLogos);
    try {
        m_editor->open();
    } catch (const db::DbError& e) {
        m_context.messages.error(e.message());
    }
    showRecord();
    resize(900, 520);
}

CompanyDialog::~CompanyDialog() = default;

void CompanyDialog::showRecord()
{
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        it.value()->setText(m_editor->value(it.key()));
        it.value()->setCursorPosition(0); // a long text shows its beginning
    }
    showLogos();
}

void CompanyDialog::showLogos()
{
    for (auto it = m_logos.cbegin(); it != m_logos.cend(); ++it) {
        const auto logo = CompanyEditor::Logo(it.key());
        it.value()->showLogo(m_editor->logo(logo));
        // Removing is offered only while the logo has bytes.
        it.value()->removeAction()->setEnabled(!m_editor->logo(logo).isEmpty());
    }
}

} // namespace lumeno::masters
