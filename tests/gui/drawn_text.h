// What a widget draws as text, read from the paint calls themselves: the
// widget renders onto a device whose engine records each text item Qt
// hands it (after the style has cut and elided it), so a test sees the
// line a clerk sees, not what the widget holds. Items drawn on one
// baseline are joined left to right (a run in a fallback font is an item
// of its own).
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>
#include <QWidget>
#include <map>
#include <utility>

namespace cte::gui::testing {

class TextRecorder : public QPaintDevice {
 public:
  explicit TextRecorder(QSize size) : size_(size), engine_(this) {}
  ~TextRecorder() override = default;
  QPaintEngine* paintEngine() const override { return &engine_; }

  // The lines drawn, top to bottom.
  QStringList Lines() const {
    QStringList lines;
    for (const auto& [y, items] : items_) {
      QString line;
      for (const auto& [x, text] : items) line += text;
      lines << line;
    }
    return lines;
  }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(TextRecorder* device) : QPaintEngine(AllFeatures), device_(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
      const QPointF at = state ? state->transform().map(p) : p;
      device_->items_[qRound(at.y())].emplace(qRound(at.x()), item.text());
    }
    Type type() const override { return User; }

   private:
    TextRecorder* device_;
  };

  QSize size_;
  mutable Engine engine_;
  std::map<int, std::multimap<int, QString>> items_;
};

// The lines of text a widget draws at its present size.
inline QStringList DrawnLines(QWidget* widget) {
  TextRecorder recorder(widget->size());
  widget->render(&recorder);
  return recorder.Lines();
}

}  // namespace cte::gui::testing
