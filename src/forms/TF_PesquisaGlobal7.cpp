/*
 * Runs a search modally and hands back one value: Open blocks in exec while aceitar stores the
 * chosen value and accepts. The statement and the value are cleared after each use, so the next
 * Open starts empty.
 */
#include "forms/TF_PesquisaGlobal7.h"

#include "forms/PesquisaModel.h"

TF_PesquisaGlobal7* F_PesquisaGlobal7 = nullptr;

TF_PesquisaGlobal7::TF_PesquisaGlobal7(QWidget* parent) : TCF_Pesquisa7(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal7"));
}

QVariant TF_PesquisaGlobal7::Open(const QString& Sql, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField)
{
    m_resultField = ResultField;
    m_resultado = QVariant();
    try {
        abrir(Sql, PesquisaSql::Forma::Simples, Style, DefaultField, DefaultOperator, OrderField);
    } catch (...) {
        fechar();
        throw;
    }
    QVariant resultado = exec() == QDialog::Accepted ? m_resultado : QVariant();
    fechar();
    m_resultado = QVariant();
    return resultado;
}

void TF_PesquisaGlobal7::aceitar()
{
    // ResultField counts from 1 and the model's columns from 0: ResultField 2 reads column 1.
    m_resultado = modelo()->valor(linhaAtual(), m_resultField - 1);
    accept();
}
