#pragma once
#include "frame/C_Form5.h"
#include "ui/Translation.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace korvo {

class TQuery;

// One control locked by a read-only opening, with what it had before.
struct TSavedObject {
    QObject* SavedObject = nullptr;
    std::string SavedClass;
    bool Enabled = false;
    bool ReadOnly = false;
    bool OnShow = false;  // entry 0: the window had its show step
};

// The user's insert, update and delete rights from the server (true forbids).
struct TDireitos { bool NO_Insert = false, NO_Update = false, NO_Delete = false; };
TDireitos LeDireitos();

// The modal editor of one row of a list's cached-updates query. An editor
// puts data controls bound to the list's data source into Client(), sets
// FirstTabField, and may replace OnCommit; the list calls NovoRegistro,
// AlteraRegistro or ExcluiRegistro with its MainTable.
class TF_DetailGrid5 : public TForm {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget* owner, const char* name = "F_DetailGrid5");
    ~TF_DetailGrid5() override;

    TToolBarStrip Tool;
    QWidget* Client() const { return client_; }
    QFrame* Template_Separator1;
    TSpeedButton* B_Novo;
    TSpeedButton* B_Grava;
    QFrame* Template_Separator2;
    TSpeedButton* B_Sair;
    QMenu* PopupMenu1;
    TMenuItem* Novo1;
    TMenuItem* Grava1;
    TMenuItem* N1;
    TMenuItem* Sair1;
    QMenu* PopupMenu2;
    TMenuItem* Adiciona1 = nullptr;
    TMenuItem* Modifica1 = nullptr;
    TMenuItem* Exclui1 = nullptr;
    std::unique_ptr<TsiLang> siLang_F_DetailGrid5;

    TQuery* MainTable = nullptr;
    bool NO_Insert = false, NO_Update = false, NO_Delete = false;
    QWidget* FirstTabField = nullptr;
    std::function<void(bool)> OnCommit;
    std::function<void()> OnCancel;
    static constexpr int kSavedObjects = 513;
    std::array<TSavedObject, kSavedObjects> SavedObjects{};
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    // The window runs its show step (FormShow) only while this is set.
    bool ShowHandlerAttached = true;

    void NovoRegistro(TQuery& MTable);
    void AlteraRegistro(TQuery& MTable);
    void ExcluiRegistro(TQuery& MTable, bool Pergunta, int& Retorno);
    void ConsultaRegistro(TQuery& MTable);
    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    void ExecutaOnExit();
    void CliqueTitulo(TDBGrid& grid, const TColumn& column);

    void FormCreate();
    void B_NovoClick();
    void B_GravaClick();
    void B_SairClick();
    void Novo1Click() { B_Novo->Click(); }
    void Grava1Click() { B_Grava->Click(); }
    void Sair1Click() { B_Sair->Click(); }

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(TCloseAction& action) override;
    void FormKeyPress(char& key) override;
    void showEvent(QShowEvent* e) override;

private:
    void LeDireitosUsuario();
    void Desbloqueia();
    void FinalizaEdicao();
    QVBoxLayout* outer_;
    QWidget* client_;
};

} // namespace korvo
