#pragma once

#include <QString>

class TF_ClassificacaoFinal;

// Manual entry of the badge ("<F2> Manual"): with the workstation's rule, the supervisor's login
// and the permission to type badges before the field takes typing; and the gender notice when
// automatic printing is switched. The identification input owns it.
class EntradaManual {
public:
    explicit EntradaManual(TF_ClassificacaoFinal& form);

    // The manual entry switch (also when automatic mode was toggled).
    void CheckBoxManualClick(bool impressaoAutomatica);

    static QString mensagemSemPermissao();
    static QString mensagemConfirmarGenero();

private:
    TF_ClassificacaoFinal& m_form;
};
