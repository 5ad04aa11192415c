// The signed-in screen: runs the start-up load with a loading card, then shows the workspace layout.
import { lazy, Suspense, useEffect, useState } from 'react';
import { useI18n } from '../../foundation/i18n';
import { startWorkspace, stopWorkspace } from '../../account/workspace/workspaceStartup';
import './workspace.css';

// The workspace's panels are a separate chunk: the sign-in screen does not wait for them, and
// they load while the start-up requests run.
const loadWorkspaceLayout = () => import('./WorkspaceLayout').then((module) => ({ default: module.WorkspaceLayout }));
const WorkspaceLayout = lazy(loadWorkspaceLayout);

export function Workspace() {
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let active = true;
    void loadWorkspaceLayout();
    startWorkspace().finally(() => {
      if (active) setLoading(false);
    });
    return () => {
      active = false;
      void stopWorkspace();
    };
  }, []);

  return loading ? (
    <LoadingCard />
  ) : (
    <Suspense fallback={<LoadingCard />}>
      <WorkspaceLayout />
    </Suspense>
  );
}

function LoadingCard() {
  const { t } = useI18n();
  return (
    <section className="loading-card" role="status" aria-live="polite">
      <div className="loading-card__inner">
        <p className="loading-card__kicker">{t('app.page.loading.kicker')}</p>
        <h1>{t('app.page.loading.title')}</h1>
        <p>{t('app.page.loading.body')}</p>
        <div className="progress progress--indeterminate">
          <div className="progress__fill" />
        </div>
        <p className="loading-card__status">{t('app.page.loading.status')}</p>
      </div>
    </section>
  );
}
