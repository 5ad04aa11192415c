// One titled block of a settings page.
import type { ReactNode } from 'react';

export function SettingsSection({
  title,
  subtitle,
  children,
}: {
  title: string;
  subtitle?: string;
  children?: ReactNode;
}) {
  return (
    <section className="settings-section" aria-label={title}>
      <h3 className="settings-section__title">{title}</h3>
      {subtitle && <p className="settings-section__subtitle">{subtitle}</p>}
      {children}
    </section>
  );
}

export function SettingsPageHeader({ kicker, title, subtitle }: { kicker: string; title: string; subtitle: string }) {
  return (
    <header className="settings-page__header">
      <p className="settings-page__kicker">{kicker}</p>
      <h3 className="settings-page__title">{title}</h3>
      <p className="settings-page__subtitle">{subtitle}</p>
    </header>
  );
}
