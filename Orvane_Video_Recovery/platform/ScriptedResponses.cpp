/*
 * Both classes work alike: the constructor registers a lambda that logs each request and takes the
 * oldest queued answer, and the destructor unregisters it. The lambdas capture this, so the
 * objects can be neither copied nor outlived by them.
 */
#include "platform/ScriptedResponses.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBox.h"

#include <QStringList>

namespace platform {

ScriptedMessageBoxes::ScriptedMessageBoxes() {
    SetMessageBoxResponder([this](const QString& text, unsigned style) {
        m_records.push_back({text, style});
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        // The mask keeps the button set and drops icon bits: MB_YESNO with a question icon is
        // 0x24, and 0x24 & 0xF gives 4, MB_YESNO.
        return (style & 0xF) == MB_YESNO ? IDNO : IDOK;
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { SetMessageBoxResponder({}); }

QStringList ScriptedMessageBoxes::Texts() const {
    QStringList texts;
    for (const MessageBoxRecord& record : m_records) texts << record.text;
    return texts;
}

ScriptedFileDialogs::ScriptedFileDialogs() {
    SetFileDialogResponder([this](const FileDialogRequest& request) -> std::optional<QString> {
        m_requests.push_back(request);
        if (m_answers.empty()) return std::nullopt;
        // Both parts are copied out first because pop_front destroys the element.
        const bool confirmed = m_answers.front().has_value();
        const QString path = m_answers.front().value_or(QString());
        m_answers.pop_front();
        return confirmed ? std::optional<QString>(path) : std::nullopt;
    });
}

ScriptedFileDialogs::~ScriptedFileDialogs() { SetFileDialogResponder({}); }

}  // namespace platform
