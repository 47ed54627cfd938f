/*
 * Builds a grid with one row for each mask layer, 1 to 4, and turns its controls into calls on the
 * canvas and the document. Visibility and colour go to the canvas, locking and clearing to the
 * document. Each control finds its layer by the code its lambda captured, and UpdateRow reads
 * colour and lock back from their owners, so the panel keeps no copy that could go stale.
 */
#include "studio/LayerPanel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include "controls/ControlSupport.h"
#include "picture/MaskSelection.h"
#include "studio/MaskCanvas.h"
#include "studio/StudioDocument.h"
#include "studio/StudioIcons.h"

namespace cv::studio {

LayerPanel::LayerPanel(StudioDocument& doc, MaskCanvas& canvas, QWidget* parent)
    : QWidget(parent), doc_(doc), canvas_(canvas) {
  setObjectName("layerPanel");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setHorizontalSpacing(8);
  grid->addWidget(new QLabel(tr("Show")), 0, 0);
  grid->addWidget(new QLabel(tr("Lock")), 0, 1);
  for (int code = 1; code <= 4; ++code) {
    // Codes index the five-element arrays directly; slot 0 stays null.
    const size_t i = static_cast<size_t>(code);
    auto* shown = new QCheckBox;
    shown->setObjectName(QStringLiteral("layerShown%1").arg(code));
    shown->setChecked(true);
    shown->setToolTip(tr("Show layer %1 on the canvas").arg(code));
    connect(shown, &QCheckBox::toggled, this, [this, code](bool on) { canvas_.SetLayerVisible(code, on); });
    auto* locked = new QCheckBox;
    locked->setObjectName(QStringLiteral("layerLocked%1").arg(code));
    locked->setToolTip(tr("Lock layer %1: no tool takes its pixels or adds any").arg(code));
    connect(locked, &QCheckBox::toggled, this, [this, code](bool on) {
      doc_.SetLayerLocked(code, on);
      UpdateRow(code);
    });
    auto* colour = new QToolButton;
    colour->setObjectName(QStringLiteral("layerColour%1").arg(code));
    colour->setAutoRaise(true);
    colour->setToolTip(tr("The colour layer %1 is shown in").arg(code));
    connect(colour, &QToolButton::clicked, this, [this, code] {
      const QColor now = controls::ToQColor(canvas_.OverlayStyle().colours[static_cast<size_t>(code)]);
      const QColor picked = QColorDialog::getColor(now, this, tr("Colour of Layer %1").arg(code));
      // A cancelled colour dialog returns an invalid colour. The mask drops the alpha byte: opaque
      // red 0xFFFF0000 becomes 0xFF0000.
      if (picked.isValid()) SetLayerColour(code, picked.rgb() & 0xFFFFFFu);
    });
    auto* clear = new QToolButton;
    clear->setObjectName(QStringLiteral("layerClear%1").arg(code));
    clear->setText(tr("Clear"));
    clear->setToolTip(tr("Take every pixel out of layer %1").arg(code));
    connect(clear, &QToolButton::clicked, this, [this, code] { ClearLayer(code); });
    shown_[i] = shown;
    locked_[i] = locked;
    colour_[i] = colour;
    clear_[i] = clear;
    grid->addWidget(shown, code, 0);
    grid->addWidget(locked, code, 1);
    grid->addWidget(colour, code, 2);
    grid->addWidget(new QLabel(tr("Layer %1").arg(code)), code, 3);
    grid->addWidget(clear, code, 4);
    UpdateRow(code);
  }
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(5, 1);
}

void LayerPanel::SetLayerColour(int code, uint32_t rgb) {
  if (code < 1 || code > 4) return;
  canvas_.SetLayerColour(code, rgb);
  UpdateRow(code);
  emit colourChanged(code, rgb);
}

void LayerPanel::ClearLayer(int code) {
  // The lock is tested here too, because this method is public and can be called without the
  // button that UpdateRow disables.
  if (code < 1 || code > 4 || !doc_.HasProject() || doc_.LockedLayers()[static_cast<size_t>(code)]) return;
  // The canvas finishes its gesture before the edit begins, so that the two do not overlap in the
  // document.
  canvas_.FinishGesture();
  doc_.BeginMaskEdit();
  doc_.TouchMask(ReplaceLayer(doc_.EditableMask(), code, 0));
  doc_.EndMaskEdit(tr("Clear layer %1").arg(code));
}

// Needs the row's buttons already stored in the arrays, and must run after each change of the
// layer's colour or lock made here.
void LayerPanel::UpdateRow(int code) {
  const size_t i = static_cast<size_t>(code);
  colour_[i]->setIcon(LayerSwatch(code, canvas_.OverlayStyle().colours[i]));
  clear_[i]->setEnabled(!doc_.LockedLayers()[i]);
}

}  // namespace cv::studio
