#pragma once
#include "frame/C_Form5.h"
#include "db/Query.h"
#include "ui/DataControls.h"

#include <QComboBox>
#include <QLabel>

#include <string>
#include <vector>

namespace korvo {

class TDBGrid;

// An in-memory criteria row set (conector, campo, operador, valor1, valor2)
// whose update statements are comments: its rows never reach the server.
void SetMemoryUpdates(TQuery& criteria, TUpdateSQL& upd);

// The criteria filter of the list windows: rewrites the conditions of a
// query after its "/* Clausula WHERE */" marker. Every value is bound as a
// parameter; columns come only from the query's own fields.
class TF_FiltroGlobal2 : public TForm {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QWidget* owner, const char* name = "F_FiltroGlobal2");

    TToolBarStrip Tool;
    TSpeedButton* B_OK;
    TSpeedButton* B_Cancela;
    QWidget* Panel2;
    QWidget* DBNavigator1;
    TSpeedButton* DBNavigator1_Insert;
    TSpeedButton* DBNavigator1_Delete;
    TDBGrid* DBCtrlGrid1;
    TDBComboBox* DBComboBox3;
    TDBComboBox* DBComboBox1;
    TDBComboBox* DBComboBox2;
    TDBEdit* DBEdit1;
    TDBEdit* DBEdit2;
    TQuery Q_Criterio{"Data_Base"};
    TUpdateSQL Upd_Criterio;
    TDataSource* DS_Criterio;
    TQuery QryTeste{"Data_Base"};

    bool OK = false;

    void Filtro(TQuery& MTable);
    void B_OK1Click();
    void B_Cancela1Click();
    void Q_CriterioAfterInsert();
    void DBEdit1Click();
    void DBEdit2Click();
    void DBComboBox2Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Kept { std::string name; TFieldType type; Variant value; };
    struct Bind { std::string name; TFieldType type; Variant value; };
    bool TestaCriterio(TQuery& query, const std::vector<std::string>& lines, const std::vector<Bind>& binds);
    void SetParams(TQuery& query, const std::vector<Bind>& binds);
    std::vector<Kept> ParametersValues;
    std::string CampoDefault;
};

} // namespace korvo
