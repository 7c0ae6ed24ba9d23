#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <utility>

// Says on the results screen that the review the user asked for waits for a selection
// command still working through its groups, with how far the command has come: the review
// opens by itself once the command has ended. It stands above the bottom bar's review button,
// in every view (the overview has no bottom bar), over the lists but under the review panel
// and the help overlay. Main thread only.
class ReviewWaitNotice final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReviewWaitNotice)

public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 58;
    // Apart from the bottom bar (when it shows) and the right edge: in line with its review
    // button.
    static constexpr int kMargin = 8;
    static constexpr int kRightMargin = 16;
    static constexpr int kTickMs = 100;

    // |progress| answers how many groups of how many the commands have worked through; it is
    // read every kTickMs while the notice shows.
    explicit ReviewWaitNotice(std::function<std::pair<std::size_t, std::size_t>()> progress,
                              QWidget* parent);
    ~ReviewWaitNotice() override;

    // Shows the notice, or hides it; placed by place() meanwhile.
    void setWaiting(bool waiting);
    bool waiting() const { return m_waiting; }
    // Places the notice at the foot of its parent, above a bar |bottomBar| points high.
    void place(int bottomBar);

    QString text() const;
    // The share of the groups worked through, 0 to 1, as last read.
    double shownProgress() const { return m_progress; }

    static QString waitingText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::function<std::pair<std::size_t, std::size_t>()> m_readProgress;
    bool m_waiting = false;
    double m_progress = 0;
    quint64 m_tick = 0;
};
