/*
 * Keeps the screen's widgets and the station's data lists in step, in both directions. The
 * constructor gives the combos and grids a model over their list and connects the signals; after
 * that everything runs on events. A list that changes row updates its widgets, and a choice made
 * in a combo or linked grid moves the list. Both paths guard against echoing a change back to
 * where it came from.
 */
#include "station/screen/ListasTela.h"

#include "station/lookups/ListaDadosModel.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>

// The form's widgets and its station must exist before this runs, since both are used at once.
ListasTela::ListasTela(TF_ClassificacaoFinal& form) : QObject(&form), m_form(form)
{
    EstacaoClassificacao& e = m_form.estacao();
    ligarPar(e.listas.Q_Especie, m_form.DBEditEspecie, m_form.DBLookupComboBox1,
             QStringLiteral("ID_ESPECIE_GADO"), QStringLiteral("DESCRICAO"));
    ligarPar(e.listas.Q_Tipificacao, m_form.DBEditTipificacao, m_form.DBLookupComboBox2,
             QStringLiteral("ID_TIPIFICACAO_GADO"), QStringLiteral("DESCRICAO"));
    ligarPar(e.listas.Q_TipiicacaoCarcaca, m_form.DBEdiTipificacaoCarcaca, m_form.DBLookupComboBox4,
             QStringLiteral("ID_TIPIFICACAO_CARCACA"), QStringLiteral("DESCRICAO"));
    ligarPar(e.listas.Q_Qualidade, m_form.DBEditQualidade, m_form.DBLookupComboBox3,
             QStringLiteral("ID_QUALIDADE_CARCACA"), QStringLiteral("DESCRICAO"));
    ligarPar(e.listas.Q_Idade, m_form.edtIdade, m_form.cmbIdade, QStringLiteral("ID_IDADE"),
             QStringLiteral("DESCRICAO"));
    m_form.cmbOcorrencia->setModel(
        new ListaDadosModel(&e.listas.Q_Ocorrencia, {{QStringLiteral("CODIGO"), {}}},
                            QStringLiteral("ID_OCORRENCIA_QUALIDADE"), m_form.cmbOcorrencia));

    m_form.grdCarcacasClassificadas->setModel(
        new ListaDadosModel(&e.progresso.Q_CarcacasClassificadas,
                            {{QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("Sequência")},
                             {QStringLiteral("BANDA"), QStringLiteral("Banda")},
                             {QStringLiteral("HORA_CLASSIFICACAO"), QStringLiteral("Hora Classificação")},
                             {QStringLiteral("SIGLA"), QStringLiteral("Habilitação")}},
                            QStringLiteral("ID_REGISTRO_ABATE"), m_form.grdCarcacasClassificadas));
    // Has to follow setModel, because a view gets a new selection model with each model and
    // ligarGrade connects to the current one.
    ligarGrade(e.progresso.Q_CarcacasClassificadas, m_form.grdCarcacasClassificadas);
    m_form.grdClassificados->setModel(
        new ListaDadosModel(&e.progresso.Q_Classificados,
                            {{QStringLiteral("LOTE"), QStringLiteral("Lote")},
                             {QStringLiteral("GENERO"), QStringLiteral("Genero")},
                             {QStringLiteral("QTDE"), QStringLiteral("Qtde.")}},
                            {}, m_form.grdClassificados));
    m_form.grdAClassificar->setModel(new ListaDadosModel(
        &e.progresso.Q_AClassificar,
        {{QStringLiteral("LOTE"), QStringLiteral("Lote")}, {QStringLiteral("QTDE"), QStringLiteral("Qtde.")}},
        {}, m_form.grdAClassificar));
    ligarGrade(e.progresso.Q_Classificados, m_form.grdClassificados);
    ligarGrade(e.progresso.Q_AClassificar, m_form.grdAClassificar);
    connect(&e.progresso.Q_UltimaClassificacao, &ListaDados::reaberta, this, [this] {
        // With nothing classified yet the value is null and the label is emptied, so no old
        // sequence remains.
        const QVariant ultima = m_form.estacao().progresso.ultimaSequenciaClassificada();
        m_form.lblUltimaSequencia->setText(ultima.isNull() ? QString() : ultima.toString());
    });
    connect(&e.registro, &RegistroAbate::mudou, this, &ListasTela::mostrarRegistro);
    // The date is read from the station when the signal arrives, so the editor shows the current
    // value.
    connect(&e, &EstacaoClassificacao::dataAbateMudou, this,
            [this] { m_form.cxDateEditDataAbate->setDate(m_form.estacao().dataAbate()); });
}

void ListasTela::ligarPar(ListaDados& lista, QLineEdit* campo, QComboBox* combo, const QString& chave,
                          const QString& texto)
{
    combo->setModel(new ListaDadosModel(&lista, {{texto, {}}}, chave, combo));
    // The list is captured by reference, which holds because it is also the sender: once it is
    // destroyed the connection is gone.
    connect(&lista, &ListaDados::linhaMudou, this, [&lista, campo, combo, texto] {
        // Keeps the combo's own change signals quiet while it merely follows the list.
        const QSignalBlocker bloqueio(combo);
        // A list without a current row gives a negative index, which leaves the combo with no
        // selection.
        combo->setCurrentIndex(lista.linhaAtual());
        const QVariant valor = lista.valor(texto);
        campo->setText(valor.isNull() ? QString() : valor.toString());
        // Shows the beginning of a text too long for the field; setText would leave the cursor,
        // and so the view, at the end.
        campo->setCursorPosition(0);
    });
    // The operator's choice moves the list (and, for the species, the age list with it).
    connect(combo, &QComboBox::activated, this, [this, &lista](int linha) {
        try {
            // Moving the list can fail with an AppError, which is caught here because exceptions
            // must not travel out through Qt's signal delivery.
            lista.irPara(linha);
        } catch (const AppError& error) {
            QMessageBox::critical(&m_form, QStringLiteral("Erro"), error.message());
        }
    });
}

void ListasTela::ligarGrade(ListaDados& lista, QTableView* grade)
{
    connect(&lista, &ListaDados::linhaMudou, grade, [&lista, grade] {
        // With no current row the grid keeps the selection it has.
        if (lista.linhaAtual() < 0)
            return;
        // The view reports the row back; the list is already there.
        const QModelIndex indice = grade->model()->index(lista.linhaAtual(), 0);
        // Sends currentRowChanged to the handler below, which finds the same row and stops there.
        grade->setCurrentIndex(indice);
        grade->scrollTo(indice);
    });
    connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, &lista,
            [&lista](const QModelIndex& atual) {
                // Only a real move by the operator passes: with the list on row 2, a click on row
                // 5 calls irPara(5), while the echo of row 2 is ignored. An invalid index, as when
                // the model is emptied, is ignored too.
                if (atual.isValid() && atual.row() != lista.linhaAtual())
                    lista.irPara(atual.row());
            });
}

void ListasTela::mostrarRegistro()
{
    const RegistroAbate& r = m_form.estacao().registro;
    // Null columns are shown as empty text, so a cleared record also clears its labels.
    const auto mostrar = [&r](QLabel* label, const char* coluna) {
        const QVariant v = r.valor(QLatin1String(coluna));
        label->setText(v.isNull() ? QString() : v.toString());
    };
    mostrar(m_form.DBText1, "SEQUENCIA");
    mostrar(m_form.DBText2, "NUMERO_LOTE");
    mostrar(m_form.DBText3, "SEQUENCIA_ABATE");
}
