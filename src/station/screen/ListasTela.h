#pragma once

#include <QObject>

class ListaDados;
class QComboBox;
class QLineEdit;
class QTableView;
class QString;
class TF_ClassificacaoFinal;

// The station's lists on the screen: each classification field with its lookup list, the
// occurrence list, the progress grids (keeping the operator's row), the last sequence, the
// record's lot and sequence, and the slaughter date. The screen owns it.
class ListasTela : public QObject {
    Q_OBJECT
public:
    explicit ListasTela(TF_ClassificacaoFinal& form);

private:
    void ligarPar(ListaDados& lista, QLineEdit* campo, QComboBox* combo, const QString& chave,
                  const QString& texto);
    void ligarGrade(ListaDados& lista, QTableView* grade);
    void mostrarRegistro();

    TF_ClassificacaoFinal& m_form;
};
