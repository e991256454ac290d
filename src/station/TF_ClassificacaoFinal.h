#pragma once

#include <QDialog>

// The station screen. It closes by hiding; its owner destroys it.
class TF_ClassificacaoFinal : public QDialog {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinal(QWidget* parent = nullptr);
};
