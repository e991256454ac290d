/*
 * Shows one classification list at a time over its entry field and moves its selection as text is
 * typed or read. item maps each list to its combo box, field, rows and key column, and the other
 * methods work through that mapping. Hot keys enter by regraLista or regraQualidade, which either
 * toggle the list or pass to mostrarLista; reader commands enter by executarAcaoLista, which runs
 * the same rule and then makes sure the list is showing. No selection is stored here: the combo's
 * visibility and the current row of the data are the state.
 */
#include "station/screen/SeletorListas.h"

#include "station/input/RegrasEntrada.h"
#include "station/lookups/ListaDadosModel.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
// mostrarLista hides from this table and buscarValor searches it, so a new list has to be added
// here as well as to item.
constexpr SeletorListas::Lista kListas[] = {
    SeletorListas::Lista::Especie,   SeletorListas::Lista::Destino, SeletorListas::Lista::Tipificacao,
    SeletorListas::Lista::Qualidade, SeletorListas::Lista::Idade,   SeletorListas::Lista::Endereco};
} // namespace

SeletorListas::SeletorListas(TF_ClassificacaoFinal& form) : m_form(form) {}

bool SeletorListas::automatico() const
{
    return m_form.CheckBoxEtiqueta->isChecked();
}

SeletorListas::Item SeletorListas::item(Lista lista) const
{
    ListasReferencia& l = m_form.estacao().listas;
    switch (lista) {
    case Lista::Especie:
        return {m_form.DBLookupComboBox1, m_form.DBEditEspecie, &l.Q_Especie,
                QStringLiteral("ID_ESPECIE_GADO")};
    case Lista::Destino:
        return {m_form.DBLookupComboBox2, m_form.DBEditTipificacao, &l.Q_Tipificacao,
                QStringLiteral("ID_TIPIFICACAO_GADO")};
    case Lista::Tipificacao:
        return {m_form.DBLookupComboBox4, m_form.DBEdiTipificacaoCarcaca, &l.Q_TipiicacaoCarcaca,
                QStringLiteral("ID_TIPIFICACAO_CARCACA")};
    case Lista::Qualidade:
        return {m_form.DBLookupComboBox3, m_form.DBEditQualidade, &l.Q_Qualidade,
                QStringLiteral("ID_QUALIDADE_CARCACA")};
    case Lista::Idade:
        return {m_form.cmbIdade, m_form.edtIdade, &l.Q_Idade, QStringLiteral("ID_IDADE")};
    // dados is null until the combo has a ListaDadosModel, so users of the item must test it, as
    // buscarValor does.
    case Lista::Endereco: {
        // The address list belongs to the addressing; its rows are there once it provides them.
        auto* modelo = qobject_cast<ListaDadosModel*>(m_form.DBLookupComboBox5->model());
        return {m_form.DBLookupComboBox5, m_form.DBEditEnderecamento, modelo ? modelo->lista() : nullptr,
                QStringLiteral("ID_ENDERECO_ALMOXARIFADO")};
    }
    }
    return {};
}

void SeletorListas::regraLista(Lista lista)
{
    const Item it = item(lista);
    if (it.lista->isVisible() && !automatico()) {
        // The focus moves first: hiding a widget that has the focus makes Qt pass it on to another
        // one in the tab order.
        it.campo->setFocus();
        it.lista->hide();
        return;
    }
    mostrarLista(lista);
}

// The parameter picks the behaviour. With 2 the key does nothing, with 0 it shows and hides the
// list as for the others, and with another value it shows the list but does not hide it again.
void SeletorListas::regraQualidade()
{
    const int auto_ = m_form.estacao().Q_Parametros.utilizaClassAutoCarcaca();
    if (auto_ == 2)
        return;
    const Item it = item(Lista::Qualidade);
    if (!it.lista->isVisible() || automatico()) {
        mostrarLista(Lista::Qualidade);
    } else if (auto_ == 0) {
        it.campo->setFocus();
        it.lista->hide();
    }
}

void SeletorListas::mostrarLista(Lista lista)
{
    const Item it = item(lista);
    it.lista->show();
    carregarLinhas(lista);
    it.lista->setFocus();
    for (Lista outra : kListas) {
        // The age list is left alone while its panel is not visible.
        if (outra == lista || (outra == Lista::Idade && !m_form.pnlIdade->isVisible()))
            continue;
        item(outra).lista->hide();
    }
}

void SeletorListas::carregarLinhas(Lista lista)
{
    EstacaoClassificacao& e = m_form.estacao();
    ListasReferencia& l = e.listas;
    switch (lista) {
    case Lista::Especie:
        // The species, destination, carcass type and quality lists load only while their data is
        // closed; once open, showing them again keeps the rows and the current one.
        if (!l.Q_Especie.ativa()) {
            if (e.registro.temLinha())
                l.abrirEspecies(e.registro.valor(QStringLiteral("ID_LOTE_ABATE")),
                                e.Q_Parametros.confirmarGeneroClasFinal(),
                                e.registro.valor(QStringLiteral("SEXO")).toString());
            else
                l.abrirEspecies(e.registro.valor(QStringLiteral("ID_LOTE_ABATE")), 0, QStringLiteral("M"));
        }
        break;
    case Lista::Destino:
        if (!l.Q_Tipificacao.ativa())
            l.abrirTipificacao();
        break;
    case Lista::Tipificacao:
        if (!l.Q_TipiicacaoCarcaca.ativa())
            l.abrirTipificacaoCarcaca();
        break;
    case Lista::Qualidade:
        if (!l.Q_Qualidade.ativa())
            l.abrirQualidade();
        break;
    case Lista::Idade:
        // The ages depend on the species, so they are requested at each showing, for the current
        // species or, with that list closed, for the species they were last loaded for.
        l.abrirIdade(l.Q_Especie.ativa() ? l.Q_Especie.valor(QStringLiteral("ID_ESPECIE_GADO"))
                                         : l.idadeCarregadaPara());
        break;
    case Lista::Endereco:
        m_form.AbrirListaEnderecos();
        break;
    }
}

void SeletorListas::executarAcaoLista(Lista lista)
{
    if (lista == Lista::Qualidade) {
        // regraQualidade makes this test too, but returning from there would still let the lines
        // below show the list.
        if (m_form.estacao().Q_Parametros.utilizaClassAutoCarcaca() == 2)
            return;
        regraQualidade();
    } else {
        regraLista(lista);
    }
    const Item it = item(lista);
    // The rule may just have hidden a list that was already open. Showing it again means a reader
    // command leaves the list open, whatever its state before.
    it.lista->show();
    it.lista->setFocus();
}

void SeletorListas::buscarValor(const QString& texto, QWidget* foco)
{
    for (Lista lista : kListas) {
        const Item it = item(lista);
        if (foco != it.lista)
            continue;
        // Typed text moves the species row only when the station asks for the gender.
        if (!it.dados || (lista == Lista::Especie && !m_form.estacao().InformaGenero()))
            return;
        const int linha = RegrasEntrada::primeiraLinhaComPrefixo(*it.dados, it.chave, texto);
        // A negative result means no key starts with the text, and the current row stays as it
        // was.
        if (linha >= 0)
            it.dados->irPara(linha);
        return;
    }
}
