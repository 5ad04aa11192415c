// The signed-in screen: runs the start-up load with a loading card, then shows the workspace layout.
import { lazy, Suspense, useEffect, useState } from 'react';
import { startWorkspace, stopWorkspace } from '../../account/workspace/workspaceStartup';
import { LoadingCard } from './LoadingCard';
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
