#pragma once
// One program-wide instance per window class, created on first use and
// forgotten when the window is destroyed, so the next use creates it afresh.

template <class T>
class WindowInstance
{
public:
    // The window, created (and so loaded) if it does not exist yet.
    static T *instance()
    {
        if (!s_instance)
            new T;
        return existing();
    }
    // The window if it exists, else nullptr; never creates one.
    static T *existing() { return static_cast<T *>(s_instance); }

protected:
    // Registered before the window's own constructor runs, so the window's
    // load code may already refer to its instance. Kept as the base: the
    // object is not a T yet, so it is only cast when it is asked for.
    WindowInstance() { s_instance = this; }
    ~WindowInstance() { s_instance = nullptr; }

private:
    static inline WindowInstance *s_instance = nullptr;
};
