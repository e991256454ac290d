#pragma once

class TF_ClassificacaoFinal;

// The station screen's start-up, in its order: the data steps of EstacaoClassificacao and what
// each one shows or hides on the screen. A failing step is shown (size 12) and ends the start-up;
// the screen stays open. The screen owns it and runs it once it is on screen.
class InicioEstacao {
public:
    explicit InicioEstacao(TF_ClassificacaoFinal& form);

    void executar();

private:
    TF_ClassificacaoFinal& m_form;
};
