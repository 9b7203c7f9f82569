// Draws the launcher's image assets (outline icons, brand logo and the
// maintenance illustration) into PNG files. The icons are black line art on a
// transparent ground: the screens tint them. Run it after changing a drawing:
//   cmake --build <build> --target draw_launcher_assets
//   <build>/src/shell/asset_drawing/draw_launcher_assets <repository>/assets
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

constexpr int kIconSize = 96;  // drawn on a 24-unit grid, 4 pixels a unit

using Drawing = std::function<void(QPainter&)>;

QPen linePen(double width = 1.8) {
  QPen pen(Qt::black, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Gives each icon a fresh transparent image and a painter preset with the line pen and no brush,
// so a drawing may change the pen without affecting the next icon. Returns false when the PNG
// cannot be written.
bool saveIcon(const QString& path, const Drawing& draw) {
  QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // 96 / 24 = 4, so the drawings below use coordinates from 0 to 24 with the centre at (12, 12).
  p.scale(kIconSize / 24.0, kIconSize / 24.0);
  p.setPen(linePen());
  p.setBrush(Qt::NoBrush);
  draw(p);
  // The painter must let go of the image before it is saved.
  p.end();
  return image.save(path);
}

// Walks round the centre in 16 steps of 22.5 degrees, alternating between tooth tops and gaps.
// saveMaintenance() reuses it under its own pen and transform, so it sets neither.
void gear(QPainter& p) {
  QPainterPath outline;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    // Half a step either side of the middle: step 0 runs from -11.25 to 11.25 degrees at radius 9,
    // and step 1 from 11.25 to 33.75 at radius 7. As one step ends at the angle where the next
    // begins, the line joining them is the straight flank of a tooth.
    const double a0 = (i - 0.5) * M_PI / teeth;
    const double a1 = (i + 0.5) * M_PI / teeth;
    const double r = (i % 2 == 0) ? 9.0 : 7.0;
    const QPointF from(12 + r * qCos(a0), 12 + r * qSin(a0));
    const QPointF to(12 + r * qCos(a1), 12 + r * qSin(a1));
    if (i == 0) outline.moveTo(from); else outline.lineTo(from);
    outline.lineTo(to);
  }
  outline.closeSubpath();
  p.drawPath(outline);
  p.drawEllipse(QPointF(12, 12), 3, 3);
}

void sun(QPainter& p) {
  p.drawEllipse(QPointF(12, 12), 4.2, 4.2);
  for (int i = 0; i < 8; ++i) {
    // Eight rays, 45 degrees apart. They start at radius 7; with half the pen width on both sides,
    // the disc ends at 5.1 and a ray's round cap begins at 6.1, which leaves a gap of one unit.
    const double a = i * M_PI / 4;
    p.drawLine(QPointF(12 + 7 * qCos(a), 12 + 7 * qSin(a)), QPointF(12 + 9.5 * qCos(a), 12 + 9.5 * qSin(a)));
  }
}

void moon(QPainter& p) {
  QPainterPath disc;
  disc.addEllipse(QPointF(12, 12), 8.5, 8.5);
  QPainterPath bite;
  bite.addEllipse(QPointF(17, 8), 7.5, 7.5);
  // Subtracting the paths gives one crescent outline. Stroking the two circles separately would
  // show the hidden arcs as well.
  p.drawPath(disc.subtracted(bite));
}

// A paragraph mark with an arrow pointing left (rtl) or right (ltr).
void paragraph(QPainter& p, bool rightToLeft) {
  QPainterPath bowl;
  bowl.moveTo(13, 3);
  bowl.lineTo(9, 3);
  // Qt counts angles counter-clockwise from three o'clock: from 90, a sweep of 180 goes from (9,
  // 3) through the left side (5, 7) to (9, 11), where the next line continues.
  bowl.arcTo(QRectF(5, 3, 8, 8), 90, 180);
  bowl.lineTo(13, 11);
  p.drawPath(bowl);
  p.drawLine(QPointF(13, 3), QPointF(13, 15));
  p.drawLine(QPointF(17, 3), QPointF(17, 15));
  p.drawLine(QPointF(13, 3), QPointF(19, 3));
  const double y = 19.5;
  p.drawLine(QPointF(4, y), QPointF(20, y));
  if (rightToLeft) {
    p.drawLine(QPointF(4, y), QPointF(7, y - 2.5));
    p.drawLine(QPointF(4, y), QPointF(7, y + 2.5));
  } else {
    p.drawLine(QPointF(20, y), QPointF(17, y - 2.5));
    p.drawLine(QPointF(20, y), QPointF(17, y + 2.5));
  }
}

void bars(QPainter& p) {
  p.drawLine(QPointF(3, 3), QPointF(3, 21));
  p.drawLine(QPointF(3, 21), QPointF(21, 21));
  // Each bar's top and height add up to 18 (12 + 6, 7 + 11, 10 + 8), so they share a base line
  // three units above the axis.
  p.drawRoundedRect(QRectF(6.5, 12, 3, 6), 0.8, 0.8);
  p.drawRoundedRect(QRectF(11.5, 7, 3, 11), 0.8, 0.8);
  p.drawRoundedRect(QRectF(16.5, 10, 3, 8), 0.8, 0.8);
}

// Like bars(), but without the third bar and with a lower second one, which makes room for the
// arrows in the top right corner.
void barsSync(QPainter& p) {
  p.drawLine(QPointF(3, 3), QPointF(3, 21));
  p.drawLine(QPointF(3, 21), QPointF(21, 21));
  p.drawRoundedRect(QRectF(6.5, 12, 3, 6), 0.8, 0.8);
  p.drawRoundedRect(QRectF(11.5, 8, 3, 10), 0.8, 0.8);
  // two arrows turning round, top right
  p.drawArc(QRectF(15, 3, 6, 6), 30 * 16, 150 * 16);
  // drawArc() takes sixteenths of a degree. The arcs cover 30 to 180 and 210 to 360 degrees,
  // leaving two gaps of 30 degrees.
  p.drawArc(QRectF(15, 3, 6, 6), 210 * 16, 150 * 16);
  // The barbs start where the arcs do: on the circle round (18, 6) with radius 3, 30 degrees is
  // (20.6, 4.5) and 210 degrees is (15.4, 7.5).
  p.drawLine(QPointF(20.6, 4.5), QPointF(20.6, 6.5));
  p.drawLine(QPointF(15.4, 7.5), QPointF(15.4, 5.5));
}

void pie(QPainter& p) {
  QPainterPath slice;
  slice.moveTo(13.5, 10.5);
  // The negative sweep runs clockwise from the top to the right, a quarter circle. arcTo() itself
  // adds the line from the centre to the arc's start.
  slice.arcTo(QRectF(13.5 - 8, 10.5 - 8, 16, 16), 90, -90);
  slice.closeSubpath();
  p.drawPath(slice);
  QPainterPath rest;
  rest.moveTo(11, 5);
  // The other three quarters, counter-clockwise from the top to the right. The centre (11, 13)
  // lies 2.5 units left of and below the slice's centre, so the slice looks pulled out.
  rest.arcTo(QRectF(3, 5, 16, 16), 90, 270);
  rest.lineTo(11, 13);
  rest.closeSubpath();
  p.drawPath(rest);
}

void calendar(QPainter& p) {
  p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
  p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
  p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
  p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
  // A point drawn with a round cap is a dot as wide as the pen, here 2.4 units. The dots stand at
  // x = 8, 12, 16 and y = 13, 17.
  p.setPen(linePen(2.4));
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) p.drawPoint(QPointF(8 + col * 4, 13 + row * 4));
  }
}

void albums(QPainter& p) {
  p.drawRoundedRect(QRectF(3.5, 8, 17, 12.5), 2, 2);
  p.drawLine(QPointF(5.5, 5.5), QPointF(18.5, 5.5));
  p.drawLine(QPointF(7.5, 3), QPointF(16.5, 3));
}

void reader(QPainter& p) {
  p.drawRoundedRect(QRectF(5, 2.5, 14, 19), 2, 2);
  for (double y : {7.5, 11.0, 14.5}) p.drawLine(QPointF(8.5, y), QPointF(15.5, y));
  p.drawLine(QPointF(8.5, 18), QPointF(12, 18));
}

void rocket(QPainter& p) {
  QPainterPath body;
  body.moveTo(12, 2.5);
  body.cubicTo(16.5, 6, 16.5, 12, 15, 16.5);
  body.lineTo(9, 16.5);
  // This curve mirrors the first one about x = 12 and ends at the nose, which closes the body.
  body.cubicTo(7.5, 12, 7.5, 6, 12, 2.5);
  p.drawPath(body);
  p.drawEllipse(QPointF(12, 9), 1.8, 1.8);
  p.drawLine(QPointF(8.3, 12.5), QPointF(5.5, 16.5));
  p.drawLine(QPointF(5.5, 16.5), QPointF(9, 16.5));
  p.drawLine(QPointF(15.7, 12.5), QPointF(18.5, 16.5));
  p.drawLine(QPointF(18.5, 16.5), QPointF(15, 16.5));
  p.drawLine(QPointF(10.5, 19), QPointF(10.5, 21.5));
  p.drawLine(QPointF(13.5, 19), QPointF(13.5, 21.5));
}

// The brand mark: a rounded square in the brand blue with a white "V" whose
// right arm ends in an upward tick.
bool saveLogo(const QString& path) {
  // Coordinates here are pixels of the 256-pixel image, not the icon grid.
  const int size = 256;
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, size, size);
  fill.setColorAt(0, QColor(0x55, 0x6B, 0xE0));
  fill.setColorAt(1, QColor(0x2A, 0x38, 0xA0));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(8, 8, size - 16, size - 16), 56, 56);
  QPen pen(Qt::white, 26);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  QPainterPath v;
  v.moveTo(70, 78);
  v.lineTo(124, 184);
  v.lineTo(186, 66);
  p.drawPath(v);
  p.setPen(QPen(QColor(0xFF, 0xC1, 0x4D), 14, Qt::SolidLine, Qt::RoundCap));
  // A dot just off the tip of the right arm: the centres are about 20.6 pixels apart, while the
  // arm's cap (13) and the dot (7) reach 20 together.
  p.drawPoint(QPointF(196, 48));
  p.end();
  return image.save(path);
}

// A monitor with a gear and a wrench, on a soft round backdrop.
bool saveMaintenance(const QString& path) {
  const int w = 480, h = 320;
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor brand(0x3C, 0x4E, 0xC5);
  const QColor soft(0x3C, 0x4E, 0xC5, 40);
  const QColor grey(0x8A, 0x93, 0xA6);
  const QColor accent(0xF0, 0xA2, 0x2E);

  p.setPen(Qt::NoPen);
  p.setBrush(soft);
  // Painted from back to front: the backdrop comes first and later shapes cover it.
  p.drawEllipse(QPointF(240, 170), 150, 130);

  // the monitor
  p.setBrush(Qt::white);
  p.setPen(QPen(grey, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawRoundedRect(QRectF(130, 70, 220, 150), 14, 14);
  p.drawLine(QPointF(240, 220), QPointF(240, 254));
  p.drawLine(QPointF(196, 258), QPointF(284, 258));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE8, 0xEB, 0xF5));
  p.drawRoundedRect(QRectF(146, 86, 188, 118), 8, 8);

  // a gear on the screen
  p.save();
  // Transforms apply to the drawing in reverse order: the gear's centre (12, 12) moves to the
  // origin, is enlarged 2.6 times and lands on (218, 145). The tooth radius of 9 becomes 23.4
  // pixels and the pen 5.2.
  p.translate(218, 145);
  p.scale(2.6, 2.6);
  p.translate(-12, -12);
  QPen gearPen(brand, 2.0);
  gearPen.setJoinStyle(Qt::RoundJoin);
  p.setPen(gearPen);
  p.setBrush(Qt::NoBrush);
  gear(p);
  p.restore();

  // a wrench leaning on the screen's corner
  p.save();
  p.translate(300, 160);
  // The wrench is described upright round its own origin; turning it by -45 degrees points the
  // head to the upper left and the handle to the lower right.
  p.rotate(-45);
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  p.drawRoundedRect(QRectF(-7, -10, 14, 80), 7, 7);
  QPainterPath head;
  head.addEllipse(QPointF(0, -18), 20, 20);
  QPainterPath jaw;
  // The slot reaches up to y = -44, beyond the head's top at -38, so the cut leaves the jaw open.
  jaw.addRect(QRectF(-7, -44, 14, 26));
  p.drawPath(head.subtracted(jaw));
  // Back to image coordinates, which the sparks use.
  p.restore();

  // sparks
  p.setPen(QPen(accent, 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(372, 92), QPointF(386, 80));
  p.drawLine(QPointF(380, 112), QPointF(398, 110));
  p.drawLine(QPointF(100, 120), QPointF(86, 110));
  p.end();
  return image.save(path);
}

}  // namespace

// Exit codes: 0 when each image was saved, 1 when at least one failed, 2 when the folder argument
// is missing.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <assets folder>\n", argv[0]);
    return 2;
  }
  const QDir assets(QString::fromLocal8Bit(argv[1]));
  // QImage::save() does not create folders, so they have to exist first.
  assets.mkpath(QStringLiteral("icons/launcher"));
  assets.mkpath(QStringLiteral("brand"));
  // The trailing slash matters, because the file names are appended directly.
  const QString icons = assets.filePath(QStringLiteral("icons/launcher/"));
  bool ok = true;
  // &= does not short-circuit: after a failure the remaining images are still drawn. The names
  // must match the paths the screens load, such as icons/launcher/setting_outline.png in the
  // launcher's app bar.
  ok &= saveIcon(icons + "setting_outline.png", gear);
  ok &= saveIcon(icons + "sun_outline.png", sun);
  ok &= saveIcon(icons + "moon_outline.png", moon);
  ok &= saveIcon(icons + "paragraph_rtl_outline.png", [](QPainter& p) { paragraph(p, true); });
  ok &= saveIcon(icons + "paragraph_ltr_outline.png", [](QPainter& p) { paragraph(p, false); });
  ok &= saveIcon(icons + "cartesian_bars_outline.png", bars);
  ok &= saveIcon(icons + "cartesian_bars_sync_outline.png", barsSync);
  ok &= saveIcon(icons + "pie_chart_outline.png", pie);
  ok &= saveIcon(icons + "calendar_outline.png", calendar);
  ok &= saveIcon(icons + "albums_outline.png", albums);
  ok &= saveIcon(icons + "reader_outline.png", reader);
  ok &= saveIcon(icons + "rocket-outline.png", rocket);
  ok &= saveLogo(assets.filePath(QStringLiteral("brand/logo_vextora.png")));
  ok &= saveMaintenance(assets.filePath(QStringLiteral("brand/maintenance.png")));
  return ok ? 0 : 1;
}
