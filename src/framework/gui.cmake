# lumivar_framework: windows, controls, menus, dialogs, printing, pictures.
