#include "report/Report.h"

#include "core/Exceptions.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace korvo {

QFont ReportQtFont(const TReportFont& f);

namespace {

QColor ColorOf(unsigned rgb) { return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

int AlignFlags(TAlign a)
{
    switch (a) {
    case TAlign::Center: return Qt::AlignHCenter;
    case TAlign::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

QPageLayout LayoutFor(TOrientation o)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       o == TOrientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void TReport::DrawPage(QPainter& p, int index) const
{
    const TPreparedPage& page = Page(index);
    p.save();
    for (const TPageOp& op : page.ops) {
        QRectF r(op.x, op.y, op.w, op.h);
        switch (op.kind) {
        case TPageOp::Line: {
            QPen pen(ColorOf(op.color));
            pen.setWidthF(std::max(1.0, op.pen));
            p.setPen(pen);
            p.drawLine(QPointF(op.x, op.y), QPointF(op.x + op.w, op.y + op.h));
            break;
        }
        case TPageOp::Rect: {
            QPen pen(ColorOf(op.color));
            pen.setWidthF(std::max(1.0, op.pen));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            break;
        }
        case TPageOp::Image:
            p.drawImage(r, op.image);
            break;
        case TPageOp::Text: {
            p.setFont(ReportQtFont(op.font));
            p.setPen(ColorOf(op.color));
            int flags = AlignFlags(op.align) | (op.wrap ? Qt::TextWordWrap | Qt::AlignTop : Qt::AlignVCenter);
            p.drawText(r, flags, op.text);
            break;
        }
        }
    }
    p.restore();
}

void TReport::PrintTo(QPagedPaintDevice& device, int fromPage, int toPage)
{
    if (!prepared_) Prepare();
    int last = (toPage <= 0 || toPage > PageCount()) ? PageCount() : toPage;
    int first = std::max(1, fromPage);
    if (first > last) return;
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->setFullPage(true);
    device.setPageLayout(LayoutFor(Page(first - 1).orientation));
    QPainter painter;
    if (!painter.begin(&device)) throw EInOutError("Não foi possível iniciar a impressão");
    for (int i = first; i <= last; ++i) {
        if (i > first) {
            device.setPageLayout(LayoutFor(Page(i - 1).orientation));
            device.newPage();
        }
        painter.save();
        // One logical unit is 0.1 mm on every device.
        double sx = device.width() / (Page(i - 1).orientation == TOrientation::Portrait ? 2100.0 : 2970.0);
        double sy = device.height() / (Page(i - 1).orientation == TOrientation::Portrait ? 2970.0 : 2100.0);
        painter.scale(sx, sy);
        DrawPage(painter, i - 1);
        painter.restore();
    }
    painter.end();
}

void TReport::ExportToPdf(const std::string& path)
{
    if (!prepared_) Prepare();
    {
        QFile probe(QString::fromStdString(path));
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EInOutError(probe.errorString().toStdString());
    }
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(300);
    writer.setTitle(QString::fromStdString(Title));
    writer.setCreator("KORVO");
    PrintTo(writer);
}

} // namespace korvo
