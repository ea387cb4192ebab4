// Linked into every program that links QuillmereApp. The module's type registration sits in the
// static library and nothing calls it by name (the engine does, on "import Quillmere"), so without
// this reference the linker would leave it out.
void qml_register_types_Quillmere();

namespace {

struct KeepQmlModule
{
    KeepQmlModule()
    {
        volatile auto registration = &qml_register_types_Quillmere;
        (void)registration;
    }
} keepQmlModule;

} // namespace
