#pragma once
// A frame that drops down below a cell or an editor and hosts a chooser (a pick list, a
// goods picker, the grid chooser): it closes on a click outside it or on Esc, and says whether
// the chooser accepted.

#include <QFrame>
#include <QPointer>

namespace lumeno::grid {

class DropDownHost : public QFrame {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    explicit DropDownHost(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Shows the frame below `anchor` (global coordinates), or above it when there is no room
    // below; at least as wide as the anchor.
    void popup(const QRect& anchor);
    void accept(); // the chooser chose: closes with closed(true)
    void reject(); // closes with closed(false)
    bool isAccepted() const { return m_accepted; }

Q_SIGNALS:
    void closed(bool accepted);

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> m_content;
    bool m_accepted = false;
    bool m_reported = false;
};

} // namespace lumeno::grid
