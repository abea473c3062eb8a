// eslint for the JavaScript that runs outside the program: the KWin script, the GNOME Shell
// extension (both formats, as the build makes them from their templates) and the script's test.
// scripts/eslint.sh installs eslint from package-lock.json and runs it with this file.
import js from '@eslint/js';

const readonly = names => Object.fromEntries(names.map(name => [name, 'readonly']));

// What GJS and GNOME Shell give every extension.
const gjs = readonly(['global', 'log', 'logError', 'print', 'printerr']);

export default [
    js.configs.recommended,
    {
        linterOptions: {reportUnusedDisableDirectives: 'error'},
        rules: {
            'no-unused-vars': ['error', {args: 'after-used'}],
        },
    },
    {
        // KWin before 5.23 runs scripts in QtScript, which knows ECMAScript 5 only.
        files: ['**/kwin/script/*.js', '**/kwin/*.js'],
        languageOptions: {
            ecmaVersion: 5,
            sourceType: 'script',
            // zeltakService and zeltakPid are the lines the program puts in front of the script.
            globals: readonly(['workspace', 'callDBus', 'zeltakService', 'zeltakPid']),
        },
        rules: {
            // ECMAScript 5 has no catch without a binding.
            'no-unused-vars': ['error', {args: 'after-used', caughtErrors: 'none'}],
        },
    },
    {
        // GNOME Shell 43 and 44: a script with imports.
        files: ['**/legacy/*/extension.js'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'script',
            globals: {...gjs, ...readonly(['imports'])},
        },
    },
    {
        // GNOME Shell 45 and later: an ES module.
        files: ['**/modules/*/extension.js'],
        languageOptions: {ecmaVersion: 2022, sourceType: 'module', globals: gjs},
    },
    {
        files: ['**/*.mjs'],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: 'module',
            globals: readonly(['console', 'process']),
        },
    },
];
