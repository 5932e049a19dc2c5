#include "frame/U_RotinasBanco.h"
#include "db/Query.h"
#include "ui/Grid.h"

#include <QImage>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace korvo {

std::unique_ptr<QImage> LogotipoEmpresa()
{
    try {
        TQuery q("Data_Base");
        q.SQL().SetText("SELECT LOGOTIPO FROM KORVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = PKG_KORVO.GET_EMPRESA()");
        q.Open();
        if (q.Eof() || q.Fields(0).IsNull()) return nullptr;
        const Bytes& data = q.Fields(0).Value().AsBytes();
        auto image = std::make_unique<QImage>();
        if (!image->loadFromData(data.data(), static_cast<int>(data.size()))) return nullptr;
        return image;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool RegistroModificado(const TQuery* query)
{
    if (!query || !query->Active() || query->RowCount() == 0) return false;
    auto* q = const_cast<TQuery*>(query);
    for (int i = 0; i < q->FieldCount(); ++i) {
        TField& f = q->Fields(i);
        if (f.IsBlob()) {
            if (f.Modified()) return true;
            continue;
        }
        if (q->State() == TDataSetState::dsEdit) {
            if (f.NewValue().AsString() != f.OldValue().AsString()) return true;
        } else if (q->State() == TDataSetState::dsInsert) {
            if (!f.IsNull()) return true;
        }
    }
    return false;
}

void HabilitaControles(QWidget* container, bool habilita)
{
    if (!container) return;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setReadOnly(!habilita);
        } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                   qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<TDBGrid*>(w)) {
            w->setEnabled(habilita);
        } else if (auto* g = qobject_cast<QGroupBox*>(w); g && g->property("radioGroup").toBool()) {
            HabilitaControles(w, habilita);
            w->setEnabled(habilita);
        } else {
            HabilitaControles(w, habilita);  // a container: its children, depth first
        }
    }
}

} // namespace korvo
