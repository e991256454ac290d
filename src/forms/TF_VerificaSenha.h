#pragma once

#include "data/Connection.h"
#include "forms/TCF_Global_Form7.h"
#include "ui_TF_VerificaSenha.h"

// Supervisor login: proves a user name and password by opening a second session with them on
// the main connection's server and database, and closes it again. The caller shows it modally,
// reads Conectou and, when true, the text of Usuario (upper case; Senha is lower case, shown as
// "*"). The password lives only in the text box for as long as the dialog does; it is never
// logged or shown. The controls come from TF_VerificaSenha.ui.
class TF_VerificaSenha : public TCF_Global_Form7, public Ui::TF_VerificaSenha {
    Q_OBJECT
public:
    // principal: the main connection (Global_Library's when null).
    explicit TF_VerificaSenha(QWidget* parent = nullptr, Connection* principal = nullptr);
    ~TF_VerificaSenha() override;

    // Used only to prove the credentials.
    Connection DBXConnection;
    bool Conectou = false;

protected:
    bool FormKeyPress(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void verificar();
    Connection* principal() const;

    Connection* m_principal;
};
