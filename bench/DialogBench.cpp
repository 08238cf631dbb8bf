// A split through the Split dialog, its progress shown on the offscreen
// platform, against the split engine alone; prints the median seconds of each,
// then the median, lowest and highest of the per-round ratios of the two.
//
//   partwright_bench_dialog SOURCE FOLDER ROUNDS

#include "bench/BenchSupport.h"
#include "platform/qt/DialogWindow.h"
#include "platform/qt/Application.h"
#include "platform/Shell.h"
#include "split/SplitDlg.h"
#include "split/SplitNames.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

using namespace bench;

namespace {

// Megabytes as the dialog's size box takes them. The engine's side shifts the same number left by
// 20 to get bytes, 100 becoming 104,857,600, so both splits are asked for one part size.
constexpr unsigned kPartMBytes = 100;

// Counts up from part 1 and stops at the first number with no file, so a gap in the numbering
// hides the parts after it.
std::vector<std::string> Parts(const std::string& folder, const std::string& source)
{
    std::vector<std::string> parts;
    const std::string base = folder + "/" + std::filesystem::path(source).filename().string();
    for (std::uint32_t k = 1; std::filesystem::exists(PartPath(base, k)); ++k)
        parts.push_back(PartPath(base, k));
    return parts;
}

void RemoveParts(const std::string& folder, const std::string& source)
{
    for (const std::string& part : Parts(folder, source))
        std::filesystem::remove(part);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    // Qt picks its platform while QApplication is constructed, so this has to be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InstallQtPlatform();
    const std::string source = argv[1];
    const std::string folder = argv[2];
    // atoi gives 0 for text that is no number; at least one round keeps the medians from being
    // taken over nothing.
    const int rounds = std::max(1, std::atoi(argv[3]));

    // Every box is answered at once; the last one says the split is over.
    std::atomic<bool> finished = false;
    SetMessageBoxPresenter([&](const std::string&, const std::string&, unsigned flags) {
        if (flags != MB_OKCANCEL) {
            finished = true;
            // Setting the flag is no event, and the loop below sleeps until one comes. This empty
            // queued call wakes it to look at the flag again.
            QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection);
        }
        return IDOK;
    });

    CSplitDlg dialog;
    dialog.Create();
    dialog.GetWindow()->findChild<QLineEdit*>(QString::number(IDC_SPLIT_INPUT_FILE))->setText(QString::fromStdString(source));
    dialog.GetWindow()->findChild<QLineEdit*>(QString::number(IDC_SPLIT_OUTPUT_DIR))->setText(QString::fromStdString(folder));
    dialog.GetWindow()->findChild<QLineEdit*>(QString::number(IDC_SPLIT_SIZE))->setText(QString::number(kPartMBytes));
    auto* start = dialog.GetWindow()->findChild<QPushButton*>(QString::number(IDC_SPLIT_START));
    // A click() on a disabled button does nothing, and the wait below would then never end.
    start->setEnabled(true);

    std::vector<double> engine, throughDialog;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // The order swaps each round: in round 0 the engine goes first, in round 1 the dialog
            // does, so neither side always gains from its place.
            const bool engineNow = (turn == 0) == (round % 2 == 0);
            // Both sides write the same part names, so what the previous turn left is removed
            // before the clock starts.
            RemoveParts(folder, source);
            Prepare({source}, false);
            if (engineNow) {
                engine.push_back(Seconds([&] {
                    CountingWindow window;
                    SplitAndFlush(source, folder + "/" + std::filesystem::path(source).filename().string(),
                                  std::uint64_t{kPartMBytes} << 20, window.GetSafeHwnd());
                }));
            } else {
                throughDialog.push_back(Seconds([&] {
                    finished = false;
                    start->click();
                    // Over once its result is shown and its job has let go of the source.
                    while (!finished || !start->isEnabled())
                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                    // SplitAndFlush flushes inside its timing, so the dialog's time has to include
                    // it too.
                    Flush(Parts(folder, source));
                }));
            }
        }
    }
    RemoveParts(folder, source);
    std::vector<double> ratios;
    // Pairs the two runs of one round: 2.0 s for the engine and 2.5 s for the dialog give 0.8, so
    // below 1 the dialog was slower.
    for (int round = 0; round < rounds; ++round)
        ratios.push_back(engine[round] / throughDialog[round]);
    const Spread ratio = SpreadOf(ratios);
    std::printf("engine %.3f dialog %.3f ratio %.3f %.3f %.3f\n", Median(engine), Median(throughDialog), ratio.median,
                ratio.low, ratio.high);
    return 0;
}
