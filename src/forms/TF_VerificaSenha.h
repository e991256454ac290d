#pragma once

#include "data/Connection.h"
#include "forms/TCF_Global_Form7.h"

class QLineEdit;
class QPushButton;

// Supervisor login: proves a user name and password by opening a second session with them on
// the main connection's server and database, and closes it again. The caller shows it modally,
// reads Conectou and, when true, the text of Usuario. The password lives only in the text box
// for as long as the dialog does; it is never logged or shown.
class TF_VerificaSenha : public TCF_Global_Form7 {
    Q_OBJECT
public:
    // principal: the main connection (Global_Library's when null).
    explicit TF_VerificaSenha(QWidget* parent = nullptr, Connection* principal = nullptr);
    ~TF_VerificaSenha() override;

    QLineEdit* Usuario; // upper case
    QLineEdit* Senha;   // lower case, shown as "*"
    QPushButton* B_Ok;
    QPushButton* B_Cancelar;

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
