#pragma once

#include <QString>

class ListaDados;
class QComboBox;
class QWidget;
class TF_ClassificacaoFinal;

// The screen's classification lists on their hot keys and command codes: a list shows over its
// field, loads its rows on first use, hides the others, and follows what the reader or the
// keyboard reader types (the value step). The identification input owns it.
class SeletorListas {
public:
    enum class Lista { Especie, Destino, Tipificacao, Qualidade, Idade, Endereco };

    explicit SeletorListas(TF_ClassificacaoFinal& form);

    // The hot key's rule: shows the list, or (shown, not in automatic mode) gives the focus back
    // to its field.
    void regraLista(Lista lista);
    // The quality's own rule, which depends on the automatic classification of the carcass.
    void regraQualidade();
    // A reader command's list: the hot key's rule, and the list showing with the focus.
    void executarAcaoLista(Lista lista);
    // The value step: in the list that has the focus, the first row whose key starts with texto.
    void buscarValor(const QString& texto, QWidget* foco);

private:
    struct Item {
        QComboBox* lista;
        QWidget* campo;
        ListaDados* dados;
        QString chave;
    };
    Item item(Lista lista) const;
    bool automatico() const;
    void mostrarLista(Lista lista);
    void carregarLinhas(Lista lista);

    TF_ClassificacaoFinal& m_form;
};
