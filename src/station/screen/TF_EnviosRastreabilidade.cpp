/*
 * Shows the queue in a table and puts failed requests back in it. carregar keeps the rows read in
 * m_itens, so table row n and m_itens.at(n) are the same request. reenviar relies on that match to
 * turn the selected rows into ids, then reloads so that table, summary and button follow the
 * stored state.
 */
#include "station/screen/TF_EnviosRastreabilidade.h"

#include "data/AppError.h"

#include <QColor>
#include <QMessageBox>
#include <QSet>

namespace {
const QColor kVermelho(0xC0, 0x00, 0x00);
} // namespace

TF_EnviosRastreabilidade::TF_EnviosRastreabilidade(Connection& conexao, QWidget* parent)
    : QDialog(parent), m_conexao(conexao)
{
    setupUi(this);
    setObjectName(QStringLiteral("F_EnviosRastreabilidade"));
    connect(B_Fechar, &QPushButton::clicked, this, &QDialog::accept);
    connect(B_Reenviar, &QPushButton::clicked, this, [this] {
        // The error is caught inside the slot because Qt does not support exceptions that travel
        // through its event loop.
        try {
            reenviar();
        } catch (const AppError& falha) {
            QMessageBox::critical(this, QStringLiteral("Erro"), falha.message());
        }
    });
    carregar();
}

QString TF_EnviosRastreabilidade::textoSituacao(const QString& situacao)
{
    if (situacao == QLatin1String("F"))
        return QStringLiteral("Falhou");
    if (situacao == QLatin1String("S"))
        return QStringLiteral("Enviando");
    return QStringLiteral("Aguardando");
}

void TF_EnviosRastreabilidade::carregar()
{
    m_itens = FilaRastreabilidade::lista(m_conexao);
    int falhas = 0;
    tabEnvios->setRowCount(int(m_itens.size()));
    for (int linha = 0; linha < m_itens.size(); ++linha) {
        const FilaRastreabilidade::Item& i = m_itens.at(linha);
        const bool falhou = i.situacao == QLatin1String("F");
        falhas += falhou ? 1 : 0;
        const QStringList textos{i.descricao, textoSituacao(i.situacao),
                                 i.criacao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                 QString::number(i.tentativas), i.ultimaFalha};
        for (int coluna = 0; coluna < textos.size(); ++coluna) {
            auto* celula = new QTableWidgetItem(textos.at(coluna));
            if (falhou)
                celula->setForeground(kVermelho);
            if (coluna == 4)
                celula->setToolTip(i.ultimaFalha);
            tabEnvios->setItem(linha, coluna, celula);
        }
    }
    tabEnvios->resizeColumnsToContents();
    // Rows being sent count as waiting here: five rows with two failed read "3 aguardando, 2 com
    // falha".
    lblResumo->setText(
        QStringLiteral("%1 aguardando, %2 com falha").arg(m_itens.size() - falhas).arg(falhas));
    B_Reenviar->setEnabled(falhas > 0);
}

int TF_EnviosRastreabilidade::reenviar()
{
    QSet<int> linhas;
    for (const QModelIndex& indice : tabEnvios->selectionModel()->selectedRows())
        linhas.insert(indice.row());
    QList<qint64> ids;
    for (int linha = 0; linha < m_itens.size(); ++linha) {
        const FilaRastreabilidade::Item& i = m_itens.at(linha);
        // An empty selection means all failed rows, but a selection holding only waiting rows
        // yields no ids at all.
        if (i.situacao == QLatin1String("F") && (linhas.isEmpty() || linhas.contains(linha)))
            ids << i.id;
    }
    const int reenviados = FilaRastreabilidade::reenvia(m_conexao, ids);
    carregar();
    // The callback may be unset, and it runs after the reload, only when something really went
    // back.
    if (reenviados > 0 && aoReenviar)
        aoReenviar();
    return reenviados;
}
