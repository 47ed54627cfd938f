// Building the demo's main window (offscreen) against parsing its form text alone, in the
// same run: parsing should stay within a tenth of the build.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QApplication>

#include "config/FormWindow.h"
#include "config/FormBuilder.h"
#include "forms/FormText.h"
#include "forms/FormDefinitionFile.h"

namespace {

// The process's one application object, which the browsing benchmarks may have made first:
// a second one would take over and break the first.
QApplication& App() {
  if (auto* existing = qobject_cast<QApplication*>(QApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "cvbench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

std::string MainWindowText() {
  cv::FormDefinitionFile forms;
  forms.LoadFromFile(std::string(CV_SOURCE_DIR) + "/tools/demo/Demo.cvu");
  std::string text = cv::PrepareFormText(forms.FindForm("MainWindow"));
  cv::ReplacePlaceholders(text, "Demo", "Demo Company", "https://example.org/");
  return text;
}

void BM_ParseFormText(benchmark::State& state) {
  const std::string text = MainWindowText();
  for (auto _ : state) {
    auto tree = cv::ParseFormText(text);
    benchmark::DoNotOptimize(tree.get());
  }
}
BENCHMARK(BM_ParseFormText)->Unit(benchmark::kMicrosecond);

void BM_BuildMainWindow(benchmark::State& state) {
  App();
  const std::string text = MainWindowText();
  for (auto _ : state) {
    auto window = cv::BuildFormFromTree(*cv::ParseFormText(text));
    window->ApplyFormProperties();
    benchmark::DoNotOptimize(window.get());
  }
}
BENCHMARK(BM_BuildMainWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
