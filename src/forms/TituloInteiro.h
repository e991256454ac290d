#pragma once

#include <QObject>

class QWidget;

// Widens each dialog of the application, as it is shown, so that the window manager has room for
// its whole title: a dialog sized to its controls alone gets its title cut short in the middle
// ("Classificação … l Segunda Via"). Never wider than the screen it opens on.
class TituloInteiro : public QObject {
public:
    explicit TituloInteiro(QObject* parent = nullptr);
    ~TituloInteiro() override;

    // The width the dialog's title bar needs: the title in bold, the icon and the buttons.
    static int larguraNecessaria(const QWidget* janela);
    static void ajustar(QWidget* janela);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
