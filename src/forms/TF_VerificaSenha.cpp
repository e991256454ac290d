#include "forms/TF_VerificaSenha.h"

#include "data/DbError.h"
#include "data/Global_Library.h"
#include "data/Rotinas7.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>
#include <atomic>

namespace {
// Forces the letters of a text box to one case as they are typed or pasted.
class Caixa : public QValidator {
public:
    Caixa(bool maiusculas, QObject* parent) : QValidator(parent), m_maiusculas(maiusculas) {}
    State validate(QString& input, int& /*pos*/) const override
    {
        input = m_maiusculas ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    bool m_maiusculas;
};

QString nomeSessao()
{
    static std::atomic<int> contador{0};
    return QStringLiteral("F_VerificaSenha_%1").arg(++contador);
}
} // namespace

TF_VerificaSenha::TF_VerificaSenha(QWidget* parent, Connection* principal)
    : TCF_Global_Form7(parent), DBXConnection(nomeSessao()), m_principal(principal)
{
    setObjectName(QStringLiteral("F_VerificaSenha"));
    setWindowTitle(QStringLiteral("Login"));

    setupUi(clientArea());
    Usuario->setValidator(new Caixa(true, Usuario));
    Senha->setValidator(new Caixa(false, Senha));
    setFixedWidth(340);

    connect(Usuario, &QLineEdit::editingFinished, this,
            [this] { Usuario->setText(Usuario->text().toUpper()); });
    connect(B_Ok, &QPushButton::clicked, this, &TF_VerificaSenha::verificar);
    connect(B_Cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TF_VerificaSenha::~TF_VerificaSenha()
{
    DBXConnection.close();
}

Connection* TF_VerificaSenha::principal() const
{
    if (m_principal)
        return m_principal;
    return Global_Library ? &Global_Library->DBXConnection : nullptr;
}

void TF_VerificaSenha::showEvent(QShowEvent* event)
{
    Conectou = false;
    QString usuario;
    try {
        if (Connection* p = principal(); p && p->isOpen())
            usuario = UsuarioBanco(*p);
    } catch (const AppError&) {
        // Without the current user the box stays empty; the dialog still works.
    }
    Usuario->setText(usuario.toUpper());
    TCF_Global_Form7::showEvent(event);
    if (usuario.isEmpty())
        Usuario->setFocus();
    else
        Senha->setFocus();
}

void TF_VerificaSenha::verificar()
{
    DBXConnection.close();
    bool ok = false;
    // An empty box never tries: libpq would take the login from the environment instead.
    const bool preenchido = !Usuario->text().trimmed().isEmpty() && !Senha->text().trimmed().isEmpty();
    if (Connection* p = principal(); p && preenchido) {
        DBXConnection.setDatabase(p->database());
        // Server role names are lower case; the box shows them as the plant writes users.
        DBXConnection.setUserName(Usuario->text().trimmed().toLower());
        DBXConnection.setPassword(Senha->text());
        try {
            DBXConnection.open();
            ok = true;
        } catch (const AppError&) {
            // Every failure gives the same answer below; its text may name the user.
        }
        DBXConnection.close();
        DBXConnection.setPassword({});
        DBXConnection.sqlDatabase().setPassword({});
    }
    Conectou = ok;
    if (ok) {
        accept();
        return;
    }
    QMessageBox::critical(this, QStringLiteral("Erro"), QStringLiteral("Senha e usuário não combinam !"));
    Senha->setFocus();
}

bool TF_VerificaSenha::FormKeyPress(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!Usuario->text().trimmed().isEmpty() && !Senha->text().trimmed().isEmpty())
            B_Ok->click();
        else if (ActiveControl() == Usuario && Senha->text().isEmpty())
            Senha->setFocus();
        return true;
    case Qt::Key_Escape:
        B_Cancelar->click();
        return true;
    default:
        return false;
    }
}
