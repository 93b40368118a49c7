#pragma once

#include <QByteArray>
#include <QString>

// A system library opened by its soname at the first use of the feature that needs it, so that
// the program does not map it (and what it depends on) at start-up. The library stays loaded
// for the rest of the run; its symbols stay private to whoever asked (RTLD_LOCAL).
class SystemLibrary
{
public:
    explicit SystemLibrary(const char* soname);

    // Sets `function` to the library's function `name`; false when the library did not load or
    // has no such function, and error() says which.
    template <typename Function> bool resolve(const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(symbol(name));
        return function != nullptr;
    }

    // Why the library or one of its functions is missing; empty while all is there.
    const QString& error() const { return m_error; }

private:
    void* symbol(const char* name);

    QByteArray m_soname;
    void* m_handle = nullptr;
    QString m_error;
};
