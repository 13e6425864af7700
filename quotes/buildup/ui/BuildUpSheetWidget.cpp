/*
 * Builds the build-up sheet's screen over a BuildUpSheet model and keeps the two in step. Each
 * line editor is registered in m_editors under its column name. When editing finishes, the
 * editor's text is converted and handed to the model through setValue. The model's rowChanged,
 * stateChanged, explanationChanged and whatIfChanged signals then come back to refill the editors,
 * enable the actions and rewrite the explanation text. Toolbar actions and the what-if buttons
 * call the model directly. Rate and housing choices open modal dialogs in selection mode, whose
 * chosen signal feeds the model.
 */
#include "quotes/buildup/ui/BuildUpSheetWidget.h"

#include "quotes/buildup/ui/HousingDialog.h"
#include "quotes/buildup/ui/RateDialog.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumeno::quotes::buildup {

namespace {

QString remarkColumn(int line)
{
    return QStringLiteral("Remark%1").arg(line, 2, 10, QChar(u'0'));
}

bool isRateColumn(const QString& column)
{
    // Scans kShownRates linearly; only the rate columns listed there get an editor and a what-if
    // spin box.
    for (int n : kShownRates)
        if (column == rateColumn(n))
            return true;
    return false;
}

QString shownNumber(const QVariant& v, int decimals)
{
    // A null value or an empty string shows as blank rather than as zero; otherwise the number is
    // fixed to the given decimals, so 12.5 with 2 gives "12.50".
    return v.isNull() || v.toString().isEmpty() ? QString() : QString::number(v.toDouble(), 'f', decimals);
}

} // namespace

BuildUpSheetWidget::BuildUpSheetWidget(
    db::Database& db, Session& session, Messages& messages, BuildUpSheet::AuthorityCheck noAuthority, QWidget* parent)
    : QWidget(parent)
    , m_db(db)
    , m_messages(messages)
    , m_noAuthority(noAuthority)
    , m_sheet(db, session, messages, noAuthority)
    , m_explanation(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("tsPlusCharge"));
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("rztlbr1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto button = [bar](const QString& name, const QString& text) {
        QAction* a = bar->addAction(text);
        bar->widgetForAction(a)->setObjectName(name);
        return a;
    };
    m_new = button(QStringLiteral("btnNewPlusCharge"), QStringLiteral("新建 &N"));
    m_edit = button(QStringLiteral("btnEditPlusCharge"), QStringLiteral("编辑 &E"));
    m_delete = button(QStringLiteral("btnDelPlusCharge"), QStringLiteral("删除 &D"));
    m_cancel = button(QStringLiteral("btnCancelPlusCharge"), QStringLiteral("取消 &C"));
    // Cancel starts hidden; updateState only enables or disables it and never shows it.
    m_cancel->setVisible(false);
    m_save = button(QStringLiteral("btnSavePlusCharge"), QStringLiteral("保存 &S"));
    m_rates = button(QStringLiteral("btnSelectPlusCharge"), QStringLiteral("费率 &Y"));
    m_recalculate = button(QStringLiteral("btnCalcPlusCharge"), QStringLiteral("汇算 &S"));

    // Eleven rows at their editors' height, close together: the whole sheet reads on a short
    // screen without scrolling.
    auto* table = new QGridLayout;
    table->setVerticalSpacing(1);
    table->setContentsMargins(0, 0, 0, 0);
    const QStringList heads{QStringLiteral("项      目"), QStringLiteral("来      源"), QString(), QStringLiteral("金      额"),
        QStringLiteral("备      注")};
    for (int c = 0; c < heads.size(); ++c)
        table->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(heads[c]), this), 0, c);
    auto editor = [this](const QString& name, const QString& column) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        m_editors.insert(column, e);
        // The lambda captures the column and the editor, so each editor knows which model value it
        // writes.
        connect(e, &QLineEdit::editingFinished, this, [this, column, e] {
            // A read-only editor can still lose focus; returning here keeps a browse-state row
            // from being written.
            if (e->isReadOnly())
                return;
            QVariant value;
            // The housing text and the remarks stay text. Every other column becomes a number; a
            // blank entry becomes a null QVariant, and text that is not a number converts to 0.
            if (column == u"KeTi" || column.startsWith(u"Remark"))
                value = e->text();
            else if (!e->text().trimmed().isEmpty())
                value = e->text().trimmed().toDouble();
            // Only a real change reaches the model, so leaving an untouched editor does not call
            // setValue.
            if (value != m_sheet.value(column))
                m_sheet.setValue(column, value);
        });
        return e;
    };
    for (int n = 1; n <= kLines; ++n) {
        auto* caption = new QLabel(this);
        caption->setObjectName(QStringLiteral("lblXM%1").arg(n, 2, 10, QChar(u'0')));
        m_captions << caption;
        table->addWidget(caption, n, 0);
        if (n != 4) {
            auto* source = new QLabel(this);
            source->setObjectName(QStringLiteral("lblLY%1").arg(n, 2, 10, QChar(u'0')));
            m_sources << source;
            table->addWidget(source, n, 1);
        } else {
            // A null placeholder keeps m_sources indexed by n - 1 like m_captions; the caption
            // loop below skips it.
            m_sources << nullptr;
            QLineEdit* housing = editor(QStringLiteral("edtKeTi"), QStringLiteral("KeTi"));
            // The trailing "…" action in the housing editor opens the housing catalogue through
            // chooseHousing.
            m_housingButton = housing->addAction(QIcon::fromTheme(QStringLiteral("document-open")), QLineEdit::TrailingPosition);
            m_housingButton->setText(QStringLiteral("…"));
            connect(m_housingButton, &QAction::triggered, this, &BuildUpSheetWidget::chooseHousing);
            table->addWidget(housing, n, 1, 1, 2);
        }
        // rates and amounts as wide as their numbers: the remarks take the rest
        if (isRateColumn(rateColumn(n))) {
            // The maximum width fits "0000.000" plus a margin, so a rate editor stays narrow.
            QLineEdit* rate = editor(QStringLiteral("edtPP%1").arg(n), rateColumn(n));
            rate->setMaximumWidth(rate->fontMetrics().horizontalAdvance(QStringLiteral("0000.000")) + 12);
            table->addWidget(rate, n, 2);
        }
        QLineEdit* amount
            = editor(n == 1 ? QStringLiteral("edtProjCost") : QStringLiteral("edtPP%1Money").arg(n), amountColumn(n));
        amount->setMaximumWidth(amount->fontMetrics().horizontalAdvance(QStringLiteral("000000000.00")) + 12);
        table->addWidget(amount, n, 3);
        table->addWidget(editor(QStringLiteral("edtRemark%1").arg(n, 2, 10, QChar(u'0')), remarkColumn(n)), n, 4);
    }
    // Only the remark column stretches, so extra width goes to the remarks.
    table->setColumnStretch(4, 1);
    auto* lines = new QWidget(this);
    lines->setObjectName(QStringLiteral("pnlPlusChargeLines"));
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(2, 2, 2, 2);
    linesLayout->addLayout(table);
    linesLayout->addStretch();

    // beside the amounts: how each was obtained, and the what-if
    m_explanation->setObjectName(QStringLiteral("mmoExplanation"));
    m_explanation->setReadOnly(true);
    m_explanation->setMinimumHeight(m_explanation->fontMetrics().lineSpacing() * 3 + 8);
    auto* whatIf = new QGroupBox(QStringLiteral("试算（不保存）"), this);
    // the rates and the housing price two to a row, so that the side is no taller than the lines
    auto* whatIfForm = new QGridLayout;
    whatIfForm->setVerticalSpacing(2);
    QStringList columns;
    for (int n : kShownRates)
        columns << rateColumn(n);
    columns << amountColumn(4);
    for (const QString& column : std::as_const(columns)) {
        auto* spin = new QDoubleSpinBox(whatIf);
        spin->setObjectName(QStringLiteral("spnWhatIf") + column);
        spin->setRange(-1e12, 1e12);
        // Rates get three decimals and a 0.01 step; the housing amount gets two decimals and a
        // step of 10.
        spin->setDecimals(column == amountColumn(4) ? 2 : 3);
        spin->setSingleStep(column == amountColumn(4) ? 10 : 0.01);
        spin->setMinimumWidth(spin->fontMetrics().horizontalAdvance(QStringLiteral("0000000.00")) + 24); // not the range's width
        m_whatIfEditors.insert(column, spin);
        // The map grows by one with each distinct column, so at counts 0, 1, 2 and so on. Index 3,
        // for example, lands in row 1, with its label in grid column 2 and its spin box in column
        // 3.
        const int at = int(m_whatIfEditors.size()) - 1;
        whatIfForm->addWidget(new QLabel(column == amountColumn(4) ? QStringLiteral("壳体金额(4)：")
                                                                   : QStringLiteral("费率 pp%1：").arg(column.mid(2)),
                                  whatIf),
            at / 2, (at % 2) * 2);
        whatIfForm->addWidget(spin, at / 2, (at % 2) * 2 + 1);
    }
    // Columns 1 and 3 hold the spin boxes and take the extra width; the label columns keep their
    // natural size.
    whatIfForm->setColumnStretch(1, 1);
    whatIfForm->setColumnStretch(3, 1);
    m_whatIf = new QPushButton(QStringLiteral("试算"), whatIf);
    m_whatIf->setObjectName(QStringLiteral("btnWhatIf"));
    m_keep = new QPushButton(QStringLiteral("保留"), whatIf);
    m_keep->setObjectName(QStringLiteral("btnKeepWhatIf"));
    m_drop = new QPushButton(QStringLiteral("放弃"), whatIf);
    m_drop->setObjectName(QStringLiteral("btnDropWhatIf"));
    auto* whatIfButtons = new QHBoxLayout;
    whatIfButtons->addWidget(m_whatIf);
    whatIfButtons->addWidget(m_keep);
    whatIfButtons->addWidget(m_drop);
    auto* whatIfLayout = new QVBoxLayout(whatIf);
    whatIfLayout->setContentsMargins(4, 2, 4, 2);
    whatIfLayout->setSpacing(2);
    whatIfLayout->addLayout(whatIfForm);
    whatIfLayout->addLayout(whatIfButtons);
    // The toolbar heads the side, over how the amounts came about: the lines keep the height.
    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(2, 2, 2, 2);
    sideLayout->setSpacing(2);
    sideLayout->addWidget(bar);
    sideLayout->addWidget(new QLabel(QStringLiteral("<b>计算过程</b>"), side));
    sideLayout->addWidget(m_explanation, 1);
    sideLayout->addWidget(whatIf);

    auto* split = new QSplitter(this);
    split->addWidget(lines);
    split->addWidget(side);
    // The splitter gives the lines and the side panel extra width in a 3 to 2 ratio.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(split, 1);

    for (int n = 1; n <= kLines; ++n) {
        // The captions and sources are indexed from 1 by line number. They are read once here and
        // are not refreshed by any later signal in this widget.
        m_captions[n - 1]->setText(m_sheet.captions().caption[n]);
        if (m_sources[n - 1])
            m_sources[n - 1]->setText(m_sheet.captions().source[n]);
    }
    connect(m_new, &QAction::triggered, &m_sheet, &BuildUpSheet::newRow);
    connect(m_edit, &QAction::triggered, &m_sheet, &BuildUpSheet::edit);
    connect(m_delete, &QAction::triggered, &m_sheet, &BuildUpSheet::remove);
    connect(m_cancel, &QAction::triggered, &m_sheet, &BuildUpSheet::cancel);
    connect(m_save, &QAction::triggered, this, [this] {
        // Clearing focus fires editingFinished on the editor being typed in, so its value reaches
        // the model before save reads the row.
        if (QWidget* focus = focusWidget())
            focus->clearFocus(); // the editor being typed in hands over its text first
        m_sheet.save();
    });
    connect(m_rates, &QAction::triggered, this, &BuildUpSheetWidget::chooseRates);
    connect(m_recalculate, &QAction::triggered, this, [this] {
        // Focus is cleared for the same reason as on save: the last typed value must be in the
        // model before recalculating.
        if (QWidget* focus = focusWidget())
            focus->clearFocus();
        m_sheet.recalculate();
    });
    connect(m_whatIf, &QPushButton::clicked, this, &BuildUpSheetWidget::runWhatIf);
    connect(m_keep, &QPushButton::clicked, &m_sheet, &BuildUpSheet::keepWhatIf);
    connect(m_drop, &QPushButton::clicked, &m_sheet, &BuildUpSheet::dropWhatIf);
    connect(&m_sheet, &BuildUpSheet::stateChanged, this, &BuildUpSheetWidget::updateState);
    connect(&m_sheet, &BuildUpSheet::rowChanged, this, &BuildUpSheetWidget::showRow);
    connect(&m_sheet, &BuildUpSheet::explanationChanged, this, &BuildUpSheetWidget::showExplanation);
    // A what-if result also rewrites the explanation, since showExplanation appends the what-if
    // steps.
    connect(&m_sheet, &BuildUpSheet::whatIfChanged, this, &BuildUpSheetWidget::showExplanation);
    connect(&m_sheet, &BuildUpSheet::itemPriceChanged, this, &BuildUpSheetWidget::itemPriceChanged);
    // Both calls bring the new widget in line with the model's initial state before any signal
    // arrives.
    updateState();
    showRow();
}

BuildUpSheetWidget::~BuildUpSheetWidget() = default;

void BuildUpSheetWidget::setItem(const QString& quoteCode, const QVariant& itemId, bool documentEditing)
{
    m_sheet.setItem(quoteCode, itemId, documentEditing);
    // The explanation is computed only when there is a row and the sheet is visible.
    if (m_sheet.hasRow() && isVisible())
        m_sheet.explain();
}

void BuildUpSheetWidget::updateState()
{
    const BuildUpActions a = m_sheet.actions();
    m_new->setEnabled(a.newRow);
    m_edit->setEnabled(a.edit);
    m_delete->setEnabled(a.remove);
    m_cancel->setEnabled(a.cancel);
    m_save->setEnabled(a.save);
    m_rates->setEnabled(a.rates);
    m_recalculate->setEnabled(a.recalculate);
    for (QLineEdit* e : std::as_const(m_editors))
        e->setReadOnly(!a.editorsEditable);
    m_housingButton->setEnabled(a.housing);
    m_whatIf->setEnabled(a.whatIf);
    // Keep and Drop depend only on whether a what-if result exists, not on the action set.
    m_keep->setEnabled(m_sheet.hasWhatIf());
    m_drop->setEnabled(m_sheet.hasWhatIf());
}

void BuildUpSheetWidget::showRow()
{
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        const QVariant v = m_sheet.value(it.key());
        QString text;
        if (it.key() == u"KeTi" || it.key().startsWith(u"Remark"))
            text = v.toString();
        else
            text = shownNumber(v, isRateColumn(it.key()) ? 3 : 2); // rates "0.000", amounts "0.00"
        // Text is set only when it differs, so an editor whose shown value is unchanged keeps its
        // cursor and selection.
        if (it.value()->text() != text)
            it.value()->setText(text);
    }
    for (auto it = m_whatIfEditors.cbegin(); it != m_whatIfEditors.cend(); ++it)
        it.value()->setValue(m_sheet.value(it.key()).toDouble());
    updateState();
}

void BuildUpSheetWidget::showExplanation()
{
    QStringList lines;
    const Evaluation& e = m_sheet.explanation();
    for (const LineStep& s : e.steps)
        lines << s.text();
    if (m_sheet.hasWhatIf()) {
        const Evaluation& w = m_sheet.whatIfResult();
        // After a blank line, the what-if steps and the resulting item price follow the stored
        // steps.
        lines << QString() << QStringLiteral("试算（未保存）：");
        for (const LineStep& s : w.steps)
            lines << s.text();
        lines << w.itemPriceText();
    }
    m_explanation->setPlainText(lines.join(u'\n'));
    updateState();
}

void BuildUpSheetWidget::runWhatIf()
{
    QVariantMap changes;
    for (auto it = m_whatIfEditors.cbegin(); it != m_whatIfEditors.cend(); ++it)
        if (std::abs(it.value()->value() - m_sheet.value(it.key()).toDouble()) > 1e-12)
            changes.insert(it.key(), it.value()->value());
    m_sheet.whatIf(changes);
}

void BuildUpSheetWidget::chooseRates()
{
    if (!m_sheet.mayChooseRates())
        return;
    // true opens the rate dialog in selection mode, so its choice goes to the sheet through
    // rateSetChosen.
    RateDialog dialog(m_db, m_messages, m_noAuthority, true, this);
    dialog.rateSets().setSession(&m_sheet.session()); // formula changes logged under the operator
    connect(&dialog, &RateDialog::rateSetChosen, &m_sheet, &BuildUpSheet::applyRateSet);
    // exec is modal: the dialog and its connection are gone when it returns.
    dialog.exec();
}

void BuildUpSheetWidget::chooseHousing()
{
    // only while the row is edited (New is disabled then)
    if (!m_sheet.actions().housing)
        return;
    // The housing catalogue also opens in selection mode. Its chosen signal hands over the text
    // and the price, which the model applies to the row.
    HousingDialog dialog(m_db, m_messages, m_noAuthority, true, this);
    connect(&dialog, &HousingDialog::chosen, this,
        [this](const HousingChoice& choice) { m_sheet.applyHousing(choice.text, choice.price); });
    dialog.exec();
}

} // namespace lumeno::quotes::buildup
