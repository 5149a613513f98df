#pragma once
#include <QLabel>

// A static text that can show a file path: on one line, whole when it fits, else with the middle
// of its folders elided so the file name always shows; the full path is its tooltip. Its text is
// plain text, never markup.
class CPathStatic : public QLabel {
    Q_OBJECT
public:
    explicit CPathStatic(QWidget* parent = nullptr);

    // Shows `path` as above, fitted again whenever the control is resized.
    void SetPath(const QString& path);
    QString Path() const { return m_path; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowPathAtWidth();

    QString m_path;
};
