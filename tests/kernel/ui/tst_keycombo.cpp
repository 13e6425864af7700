// The forms' combo box with items and keys, filled by the list fillers from the account set.

#include "kernel/config/Lookups.h"
#include "kernel/ui/KeyComboBox.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

using namespace lumeno;
using lumeno::test::TestDatabase;

class TestKeyCombo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The box is made editable and given typed text before any items arrive, so the test shows
    // that refilling leaves free text alone and that currentKey falls back to that text when no
    // item matches it.
    void itemsKeysAndFreeText()
    {
        TestDatabase t;
        ui::KeyComboBox box;
        box.setEditable(true);
        box.setEditText(QStringLiteral("打字"));
        // With this call the list starts with an empty item before the two names, as the
        // comparison below checks.
        box.setItems(config::FillOtherCombo(t.db(), QStringLiteral("性别资料"), true));
        QCOMPARE(box.items(), (QStringList{QString(), QStringLiteral("男"), QStringLiteral("女")}));
        QCOMPARE(box.currentText(), QStringLiteral("打字")); // refilling keeps what was typed
        QCOMPARE(box.currentKey(), QStringLiteral("打字"));
        box.setCurrentKey(QStringLiteral("女"));
        QCOMPARE(box.currentText(), QStringLiteral("女"));
        QCOMPARE(box.currentKey(), QStringLiteral("女"));

        // The first list holds the shown texts and the second their keys, by position: choosing
        // key "B" shows the second text.
        config::ComboItems coded{{QStringLiteral("一级"), QStringLiteral("二级")}, {QStringLiteral("A"), QStringLiteral("B")}};
        box.setItems(coded);
        box.setCurrentKey(QStringLiteral("B"));
        QCOMPARE(box.currentText(), QStringLiteral("二级"));
        QCOMPARE(box.currentKey(), QStringLiteral("B"));
    }
};

QTEST_MAIN(TestKeyCombo)
#include "tst_keycombo.moc"
