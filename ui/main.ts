// Base styles first, so the components' own rules win over them.
import './shell/theme.css';
import { createApp } from 'vue';
import { createPinia } from 'pinia';
import { i18n } from './shell/i18n';
import { createAppRouter } from './shell/router';
import App from './shell/App.vue';

createApp(App).use(createPinia()).use(i18n).use(createAppRouter()).mount('#app');
