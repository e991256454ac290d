#pragma once

#include <QGroupBox>
#include <memory>

namespace Ui {
class GrupoPortasImpressoras;
}

// The "Imprimir" group of the ports and second-copy dialogs: both printers, or one port of the
// list. "Ambas as Portas" clears and disables the list; "Porta" selects its first port.
class GrupoPortasImpressoras : public QGroupBox {
    Q_OBJECT
public:
    explicit GrupoPortasImpressoras(QWidget* parent = nullptr);
    ~GrupoPortasImpressoras() override;

    void adicionarPortas(const QStringList& portas);
    void selecionarAmbas();
    void selecionarPorta(const QString& porta);
    // The chosen port with "Porta", else empty (both printers).
    QString portaEscolhida() const;

private:
    std::unique_ptr<Ui::GrupoPortasImpressoras> ui;
};
